// What the desktop app shows about the machine: who runs zelvo, which
// package managers are there, and the state of the six tools it manages.
#pragma once

#include <string>
#include <vector>

#include "config/setup.hpp"
#include "edges/engine_edges.hpp"
#include "utils/context.hpp"
#include "utils/json.hpp"

namespace zelvo::studio::setup {

struct ToolStatus {
  std::string name;     // "name"
  std::string target;   // "target"
  std::string status;   // "status"
  std::string detail;   // "detail", left out when empty
  std::string version;  // "version", left out when empty
};

struct EnvironmentStatus {
  std::string os;                             // "os"
  std::string arch;                           // "arch"
  std::string username;                       // "username"
  bool is_elevated = false;                   // IsElevated; "is_elevated"
  std::string project_dir;                    // ProjectDir; "project_dir"
  std::string vault_path;                     // VaultPath; "vault_path"
  std::vector<std::string> package_managers;  // PackageManagers; "package_managers", never null
  std::vector<ToolStatus> tools;              // "tools": always six rows
};

void to_json(utils::OrderedJson& json, const ToolStatus& tool);
void to_json(utils::OrderedJson& json, const EnvironmentStatus& status);

// Probes the machine; never fails. A blank vault path in the setup stands
// for <project>/Zelvo.
// Programs are looked up through the engine's runner; the home, the
// runtimes' folders and the user names come from its environment.
EnvironmentStatus StudioEnvironment(const ContextPtr& context, const edges::EngineEdges& engine,
                                    const std::string& project_dir, const config::Setup& setup);

// The probe's user name when not empty, else the system account's, else
// $USERNAME, else $USER.
std::string CurrentUsername(const edges::Environment& environment, const std::string& fallback);

}  // namespace zelvo::studio::setup
