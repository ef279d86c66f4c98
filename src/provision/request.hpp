// What a caller asks of the install-and-configure sequence, and what the
// sequence hands back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/setup.hpp"
#include "doctor/doctor.hpp"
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
};

struct Request {
  std::string project_dir;
  config::Setup setup;
  bool force = false;    // overwrite files zelvo manages
  bool dry_run = false;  // no readiness checks and no Obsidian registration
  InstallChoice installs;
  // Where every file is written; null writes through the plain writer.
  std::shared_ptr<write::WriteSession> session;
  bool finish_session = false;  // saving also writes the session's manifest
  // Write the MCP configuration even when no MCP server is selected.
  bool write_mcp_without_servers = false;
  bool validate = false;  // run the health checks at the end
  // Also report the steps that neither install nor configure (skipped
  // runtimes, saving, validation), for listeners that show every step.
  bool announce_steps = false;
};

struct Outcome {
  std::vector<doctor::Check> checks;  // empty unless validated
};

}  // namespace zelvo::provision
