#include "machine/preflight.hpp"

#include <unistd.h>

#include <cstdlib>

#include "edges/runner.hpp"
#include "environment/refresh_path.hpp"
#include "installer/obsidian.hpp"
#include "installer/release.hpp"
#include "mcp/mcp.hpp"
#include "utils/invoking_user.hpp"
#include "utils/paths.hpp"
#include "utils/process_environment.hpp"

namespace zelvo::machine {
namespace {

// The account zelvo works for: the one that ran sudo, else the effective one.
std::optional<Account> LookupAccount() {
  std::optional<utils::UserAccount> account = utils::InvokingUser();
  if (!account) account = utils::LookupAccount(::geteuid());
  if (!account) return std::nullopt;
  return Account{account->Name, account->Home};
}

}  // namespace

std::string ChooseUsername(const std::string& user, const std::string& username,
                           const std::optional<Account>& account) {
  if (account && !account->Name.empty()) return account->Name;
  return user.empty() ? username : user;
}

std::string ChooseHomeDir(const std::optional<Account>& account, const std::string& home_env) {
  if (account && !account->Home.empty()) return account->Home;
  return home_env;
}

Info Preflight(const ContextPtr& /*context*/, const edges::ProcessRunner& programs, const std::string& project_dir) {
  environment::RefreshProcessPath();
  std::optional<Account> account = LookupAccount();

  Info info;
  info.Username = ChooseUsername(utils::EnvironmentText("USER"), utils::EnvironmentText("USERNAME"), account);
  info.HomeDir = ChooseHomeDir(account, utils::EnvironmentText("HOME"));
  info.ProjectWritable = utils::IsWritableDir(project_dir).has_value();
  info.IsElevated = ::geteuid() == 0;
  info.SudoAvailable = edges::CommandExists(programs, "sudo");
  info.PackageManagers = installer::DetectPackageManagers(programs);
  info.NodeInstalled = edges::CommandExists(programs, "node");
  info.ClaudeInstalled = edges::CommandExists(programs, "claude");
  info.CodexInstalled = edges::CommandExists(programs, "codex");
  info.ObsidianFound = installer::IsObsidianInstalled(programs);
  info.FilesystemMCP = mcp::HasFilesystem(project_dir);
  info.MemoryMCP = mcp::HasMemory(project_dir);
  info.OS = installer::kBuildOS;
  info.Arch = installer::kBuildArch;
  return info;
}

}  // namespace zelvo::machine
