// What a caller asks of the install-and-configure sequence, and what the
// sequence hands back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/setup.hpp"
#include "edges/environment.hpp"
#include "machine/doctor.hpp"
#include "write/write_session.hpp"

namespace zelvo::provision {

// Where the tool installs happen relative to the writes.
enum class InstallOrder {
  // Each tool right before it is configured, as `zelvo init` shows them.
  kWithEachTool,
  // Every install before anything is written: a failed install leaves the
  // project as it was (the desktop app's run).
  kBeforeVault,
  // The vault first, then every install, then the configurations
  // (`zelvo repair --install-tools`).
  kAfterVault,
};

struct InstallChoice {
  bool enabled = false;  // false: only configure what is already there
  InstallOrder order = InstallOrder::kWithEachTool;
  bool obsidian = false;  // also install Obsidian
  // Require the installed commands to answer right after their install,
  // so a broken install is reported as that tool's failure.
  bool verify_node = false;
  bool verify_runtimes = false;
  // A failed Obsidian install is reported, kept in the outcome, and the
  // rest goes on: nothing else needs Obsidian.
  bool obsidian_optional = false;
};

struct Request {
  std::string project_dir;
  // The command's environment: where the runtimes' folders, Obsidian's
  // registry and the home are.
  edges::Environment environment;
  config::Setup setup;
  bool force = false;    // overwrite files zelvo manages
  bool dry_run = false;  // no readiness checks and no Obsidian registration
  InstallChoice installs;
  // Where every file is written; null writes through the plain writer.
  std::shared_ptr<write::WriteSession> session;
  bool finish_session = false;  // saving also writes the session's manifest
  // Write the MCP configuration even when no MCP server is selected.
  bool write_mcp_without_servers = false;
  // Where nothing installs the MCP packages, look whether the selected ones
  // are there: a registered server whose package is missing would leave its
  // download to the runtime's first start. The missing ones become
  // shortfalls.
  bool check_mcp_packages = false;
  bool validate = false;  // run the health checks at the end
  // Also report the steps that neither install nor configure (skipped
  // runtimes, saving, validation), for listeners that show every step.
  bool announce_steps = false;
};

// Something the run went on without: a tool that could not be installed,
// or one configured but not there to start.
struct Shortfall {
  std::string target;  // as in the events (provision/targets.hpp)
  std::string label;   // the tool's name: "Obsidian", "Filesystem MCP"
  std::string message;
};

struct Outcome {
  std::vector<machine::Check> checks;  // empty unless validated
  std::vector<Shortfall> shortfalls;
};

}  // namespace zelvo::provision
