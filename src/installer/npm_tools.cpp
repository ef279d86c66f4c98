// Claude Code, Codex CLI and the MCP servers: global npm installs as the
// current user, never elevated; a refusal for want of rights says how to
// run the command with them.
#include <string>
#include <unistd.h>
#include <vector>

#include "environment/refresh_path.hpp"
#include "installer/installer.hpp"
#include "installer/npm.hpp"
#include "utils/process.hpp"

namespace zelvo::installer {

struct NpmTool {
  const char* command;  // the program the package provides
  const char* package;
  const char* label;  // as in the messages: "Claude Code"
  InstallPlan (*Plan)(const std::string& npm);
};

namespace {

const NpmTool kClaude{"claude", kClaudePackage, "Claude Code", &ClaudePlan};
const NpmTool kCodex{"codex", kCodexPackage, "Codex CLI", &CodexPlan};

Error NpmMissing(const std::string& what) {
  return Errorf("npm é necessário para instalar {}; se Node acabou de ser instalado, reabra o terminal e execute "
                "novamente",
                what);
}

std::string JoinComma(const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items) {
    if (!joined.empty()) joined += ", ";
    joined += item;
  }
  return joined;
}

// npm's exit status for EACCES: a global folder (/usr/local/lib/node_modules)
// that only root may write.
constexpr int kNpmPermissionDenied = 243;

bool DeniedForWantOfRights(const Error& failure) {
  if (::geteuid() == 0) return false;
  const utils::ProcessExit* exit = PayloadOf<utils::ProcessExit>(failure);
  return exit != nullptr && exit->code == kNpmPermissionDenied;
}

}  // namespace

Result<void> Installer::NpmInstall(const ContextPtr& context, const std::string& npm,
                                   const std::vector<std::string>& packages) const {
  std::vector<std::string> args = {"install", "-g"};
  args.insert(args.end(), packages.begin(), packages.end());
  auto installed = runner.Run(context, npm, args);
  if (installed || !DeniedForWantOfRights(installed.error())) return installed;
  std::string advice = "a instalação precisa de permissões administrativas: rode com sudo";
  if (!elevated_command.empty()) advice += fmt::format(" (`{}`)", elevated_command);
  return Fail(Wrap(installed.error(),
                   fmt::format("sem permissão para instalar {} com npm (%w); {}", JoinComma(packages), advice)));
}

Result<void> Installer::EnsureClaude(const ContextPtr& context) const { return EnsureNpmTool(context, kClaude); }

Result<void> Installer::EnsureCodex(const ContextPtr& context) const { return EnsureNpmTool(context, kCodex); }

Result<void> Installer::EnsureNpmTool(const ContextPtr& context, const NpmTool& tool) const {
  environment::RefreshProcessPath();
  // A program that is there but cannot even print its version is as good as
  // missing.
  if (CommandWorks(Programs(), context, tool.command, {"--version"})) return {};
  if (skip_install) return Fail(fmt::format("{} não está instalado", tool.command));
  ZELVO_TRY(EnsureNode(context));
  std::optional<std::string> npm = NpmCommand(Programs());
  if (!npm) return Fail(NpmMissing(tool.label));
  ZELVO_TRY(ConfirmPlan(tool.Plan(*npm)));
  return NpmInstall(context, *npm, {tool.package});
}

Result<void> Installer::EnsureMCP(const ContextPtr& context, bool filesystem, bool memory) const {
  environment::RefreshProcessPath();
  std::vector<std::string> missing;
  if (filesystem && !NpmPackageInstalled(Programs(), context, kFilesystemMCPPackage))
    missing.emplace_back(kFilesystemMCPPackage);
  if (memory && !NpmPackageInstalled(Programs(), context, kMemoryMCPPackage)) missing.emplace_back(kMemoryMCPPackage);
  if (missing.empty()) return {};
  if (skip_install) return Fail(fmt::format("pacotes MCP ausentes: {}", JoinComma(missing)));
  ZELVO_TRY(EnsureNode(context));
  std::optional<std::string> npm = NpmCommand(Programs());
  if (!npm) return Fail(NpmMissing("MCPs"));
  ZELVO_TRY(ConfirmPlan(MCPPlan(*npm, missing)));
  return NpmInstall(context, *npm, missing);
}

}  // namespace zelvo::installer
