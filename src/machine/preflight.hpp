// A snapshot of the machine before anything is looked for or installed: who
// runs zelvo and with which rights, whether the project folder is writable,
// and which package managers, runtimes and MCP servers are there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "edges/environment.hpp"
#include "edges/process_runner.hpp"
#include "installer/package_manager.hpp"
#include "utils/context.hpp"

namespace zelvo::machine {

struct Info {
  std::string os;                                           // the build's operating system, "linux"
  std::string arch;                                         // the build's processor, "amd64"
  std::string username;                                     // may be empty
  std::string home_dir;                                     // HomeDir; may be empty
  bool is_elevated = false;                                 // IsElevated; effective user id 0
  bool sudo_available = false;                              // SudoAvailable; sudo on the search path
  bool project_writable = false;  // ProjectWritable; a file can be created in the project folder
  std::vector<installer::PackageManager> package_managers;  // PackageManagers; all five, in table order
  // Found on the search path; nothing is run to tell.
  bool node_installed = false;    // NodeInstalled
  bool claude_installed = false;  // ClaudeInstalled
  bool codex_installed = false;   // CodexInstalled
  bool obsidian_found = false;    // ObsidianFound
  // Some runtime configuration file of the project or the user mentions the
  // published server.
  bool filesystem_mcp = false;  // FilesystemMCP
  bool memory_mcp = false;      // MemoryMCP
};

// Widens the search path, then probes, looking programs up through
// `programs`. Never fails: a probe that cannot be answered leaves its field
// false or empty. The context is the caller's; no probe waits long enough to
// need it.
Info Preflight(const ContextPtr& context, const edges::ProcessRunner& programs, const edges::Environment& environment,
               const std::string& project_dir);

// The part of Preflight a health check starts from: the search path
// widened, then the rights (elevated, sudo, a writable project folder), the
// package managers and the build's system; the account, the tools and the
// MCP servers stay empty.
Info PreflightRights(const edges::ProcessRunner& programs, const std::string& project_dir);

// The user's account as the system's user database has it.
struct Account {
  std::string name;
  std::string home;
};

// USER, or USERNAME when USER is empty; the account's name wins when known.
std::string ChooseUsername(const std::string& user, const std::string& username,
                           const std::optional<Account>& account);

// The account's home when known, else $HOME, else empty.
std::string ChooseHomeDir(const std::optional<Account>& account, const std::string& home_env);

}  // namespace zelvo::machine
