// `zelvo doctor` and `zelvo repair`: check and rewrite what init prepared in
// a project folder (the current folder on the command line).
#pragma once

#include <string>

#include "cmd/edges.hpp"
#include "utils/error.hpp"

namespace zelvo::cmd {

struct DoctorOptions {
  std::string vault;  // --vault
};

struct RepairOptions {
  std::string vault;           // --vault
  bool force = false;          // --force: managed files are replaced, each backed up first
  bool install_tools = false;  // --install-tools
  bool yes = false;            // --yes: installs are not confirmed
};

// One row a check on the edges' output; fails when a blocking row is missing.
Result<void> RunDoctor(const Edges& edges, const std::string& project_dir, const DoctorOptions& options);

// Rewrites the vault, the runtimes' files and the MCP configuration (and
// installs what is missing with install_tools), one line a configuration.
Result<void> RunRepair(const Edges& edges, const std::string& project_dir, const RepairOptions& options);

}  // namespace zelvo::cmd
