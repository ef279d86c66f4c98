/*
 * Gathers a snapshot of the machine in two layers. PreflightRights widens the search path and
 * fills in rights, package managers and build system; Preflight starts from that result and adds
 * the account, the runtimes and the MCP servers. The two Choose functions work on plain values
 * alone, so the rules for a missing account or variable stay apart from the system calls.
 */
#include "machine/preflight.hpp"

#include <unistd.h>

#include "edges/home_folder.hpp"
#include "edges/runner.hpp"
#include "environment/refresh_path.hpp"
#include "installer/obsidian.hpp"
#include "installer/release.hpp"
#include "mcp/mcp.hpp"
#include "utils/invoking_user.hpp"
#include "utils/paths.hpp"

namespace zelvo::machine {
namespace {

// The account zelvo works for: the one that ran sudo, else the effective one.
std::optional<Account> LookupAccount(const edges::Environment& environment) {
  // Asked first because under sudo the effective user is root, whose name and home would describe
  // the wrong account.
  std::optional<utils::UserAccount> account = edges::InvokingUserIn(environment);
  if (!account) account = utils::LookupAccount(::geteuid());
  if (!account) return std::nullopt;
  return Account{account->name, account->home};
}

}  // namespace

std::string ChooseUsername(const std::string& user, const std::string& username,
                           const std::optional<Account>& account) {
  // Name and home are judged separately: an account with the name dev and an empty home gives dev
  // here, while ChooseHomeDir falls back to $HOME.
  if (account && !account->name.empty()) return account->name;
  return user.empty() ? username : user;
}

std::string ChooseHomeDir(const std::optional<Account>& account, const std::string& home_env) {
  if (account && !account->home.empty()) return account->home;
  return home_env;
}

Info PreflightRights(const edges::ProcessRunner& programs, const std::string& project_dir) {
  // Has to come before the lookups below and those in Preflight, which search the path as it
  // stands when they run.
  environment::RefreshProcessPath();
  Info info;
  info.project_writable = utils::IsWritableDir(project_dir).has_value();
  // Under sudo this is true while the username found later is that of the person who called sudo.
  info.is_elevated = ::geteuid() == 0;
  info.sudo_available = edges::CommandExists(programs, "sudo");
  info.package_managers = installer::DetectPackageManagers(programs);
  info.os = installer::kBuildOS;
  info.arch = installer::kBuildArch;
  return info;
}

Info Preflight(const ContextPtr& /*context*/, const edges::ProcessRunner& programs, const edges::Environment& environment,
               const std::string& project_dir) {
  Info info = PreflightRights(programs, project_dir);
  std::optional<Account> account = LookupAccount(environment);
  info.username = ChooseUsername(environment.Text("USER"), environment.Text("USERNAME"), account);
  info.home_dir = ChooseHomeDir(account, environment.Text("HOME"));
  info.node_installed = edges::CommandExists(programs, "node");
  info.claude_installed = edges::CommandExists(programs, "claude");
  info.codex_installed = edges::CommandExists(programs, "codex");
  info.obsidian_found = installer::IsObsidianInstalled(programs, environment);
  // One pass over the configuration files answers for both servers.
  const mcp::RegisteredServers servers = mcp::FindRegisteredServers(environment, project_dir);
  info.filesystem_mcp = servers.filesystem;
  info.memory_mcp = servers.memory;
  return info;
}

}  // namespace zelvo::machine
