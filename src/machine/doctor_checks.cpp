#include <algorithm>

#include "config/project_file.hpp"
#include "edges/runner.hpp"
#include "installer/npm.hpp"
#include "installer/obsidian.hpp"
#include "installer/package_manager.hpp"
#include "installer/plan.hpp"
#include "machine/doctor.hpp"
#include "machine/doctor_fixes.hpp"
#include "machine/preflight.hpp"
#include "mcp/mcp.hpp"
#include "obsidian/registration.hpp"
#include "runtimes/claude.hpp"
#include "runtimes/codex.hpp"
#include "utils/clean_path.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"
#include "vault/vault.hpp"

namespace zelvo::machine {
namespace {

Check Present(const std::string& name, bool present, std::string fix) {
  return {name, present ? kOK : kMissing, "", false, present ? "" : std::move(fix)};
}

Check PermissionsCheck(const machine::Info& info, const std::string& project_dir) {
  if (!info.ProjectWritable) {
    return {"Permissões", kMissing, "diretório do projeto sem permissão de escrita", false,
            fix::ProjectNotWritable(project_dir)};
  }
  std::string detail = info.IsElevated ? "elevado" : "sem privilégios elevados";
  if (info.SudoAvailable) detail += ", sudo disponível";
  return {"Permissões", kOK, detail, false};
}

// The names of the managers found; with `installing_only`, Snap (only ever
// detected, never used to install) is left out.
std::string AvailableManagers(const machine::Info& info, bool installing_only = false) {
  std::string names;
  for (const auto& manager : info.PackageManagers) {
    if (installing_only && manager.Command == "snap") continue;
    if (manager.Available) names += (names.empty() ? "" : ", ") + manager.Name;
  }
  return names;
}

Check PackageManagerSummary(const machine::Info& info) {
  const std::string names = AvailableManagers(info);
  if (names.empty()) {
    return {"Package Manager", kMissing, "nenhum gerenciador detectado; serão usados fallbacks oficiais quando disponíveis",
            true, fix::NoPackageManager()};
  }
  return {"Package Manager", kOK, names, true};
}

// A system uses the manager it has: the others are not missing there. Snap
// alone installs nothing, so it does not make the others unneeded.
Check ManagerRow(const installer::PackageManager& manager, const std::string& installing) {
  if (manager.Available) return {manager.Name, kOK, "", true};
  if (!installing.empty()) return {manager.Name, kSkip, "não usado neste sistema (" + installing + ")", true};
  return {manager.Name, kMissing, "", true, fix::NoPackageManager()};
}

Check RuntimeCheck(bool wanted, const ContextPtr& context, const edges::ProcessRunner& programs,
                   const std::string& label, const std::string& command, const char* package) {
  if (!wanted) return {label, kSkip, "", false};
  Check check = commandCheck(context, programs, label, command, {"--version"});
  if (check.Status == kMissing) check.Fix = fix::Runtime(package, installer::npmCommand(programs).has_value());
  return check;
}

// A server switched on must be in the file of every runtime that is wanted
// (MISSING names the files that lack it) and, when asked, its package must
// be installed.
Check ServerCheck(const ContextPtr& context, const edges::ProcessRunner& programs, const std::string& name, bool on,
                  const config::Setup& setup, std::string_view package, bool check_package) {
  if (!on) return Check{name, kSkip, "", false};
  const std::vector<std::string> missing = mcp::RuntimeFilesMissing(setup, package);
  std::string detail;
  for (const auto& path : missing) detail += (detail.empty() ? "" : ", ") + path;
  if (check_package && !installer::npmPackageInstalled(programs, context, std::string(package))) {
    detail = "pacote " + std::string(package) + " não instalado" + (detail.empty() ? "" : "; ausente em " + detail);
    return Check{name, kMissing, detail, false, fix::kInstallTools};
  }
  if (missing.empty()) return Present(name, true, "");
  return Check{name, kMissing, detail, false, fix::kRepair};
}

Check VaultCheck(const std::string& vault_path) {
  if (utils::IsBlank(vault_path)) return {"Vault", kMissing, "not configured", false, fix::VaultNotConfigured()};
  return Present("Vault", vault::MissingPaths(vault_path).empty(), fix::kRepair);
}

// The project file must be there and load: a damaged one would send
// bootstrap and sync nowhere they could use.
Check ProjectFileCheck(const std::string& project_dir) {
  auto stored = config::LoadProjectIfPresent(project_dir);
  if (!stored) return {"Zelvo Config", kMissing, stored.error().message(), false, fix::DamagedProjectFile()};
  return Present("Zelvo Config", stored->has_value(), fix::kInit);
}

}  // namespace

Check commandCheck(const ContextPtr& context, const edges::ProcessRunner& programs, const std::string& label,
                   const std::string& command, const std::vector<std::string>& arguments) {
  if (!edges::CommandExists(programs, command)) return {label, kMissing, "", false};
  auto run = edges::RunVersionProbe(programs, context, command, arguments);
  if (!run.status) return {label, kMissing, run.status.error().message(), false};
  return {label, kOK, run.output, false};
}

std::vector<Check> Doctor(const ContextPtr& context, const edges::ProcessRunner& programs,
                          const std::string& project_dir, const config::Setup& setup, DoctorOptions options) {
  const machine::Info info = machine::Preflight(context, programs, project_dir);
  std::vector<Check> checks;
  checks.push_back(PermissionsCheck(info, project_dir));
  checks.push_back(PackageManagerSummary(info));
  Check node = commandCheck(context, programs, "Node", "node", {"-v"});
  if (node.Status == kMissing) node.Fix = fix::kInstallTools;
  checks.push_back(std::move(node));
  const std::string installing = AvailableManagers(info, true);
  for (const auto& manager : info.PackageManagers) checks.push_back(ManagerRow(manager, installing));
  checks.push_back(
      RuntimeCheck(setup.Agent.WantsClaude(), context, programs, "Claude", "claude", installer::kClaudePackage));
  checks.push_back(
      RuntimeCheck(setup.Agent.WantsCodex(), context, programs, "Codex", "codex", installer::kCodexPackage));
  const bool obsidian_found = installer::IsObsidianInstalled(programs);
  checks.push_back(Present("Obsidian", obsidian_found, fix::Obsidian()));
  if (obsidian_found && !utils::IsBlank(setup.VaultPath)) {
    checks.push_back(Present("Obsidian Vault", obsidian::IsVaultConfigured(setup.VaultPath), fix::kRepair));
  }
  checks.push_back(ServerCheck(context, programs, "Filesystem MCP", setup.MCPFilesystem, setup, mcp::kFilesystemPackage,
                               options.MCPPackages));
  checks.push_back(
      ServerCheck(context, programs, "Memory MCP", setup.MCPMemory, setup, mcp::kMemoryPackage, options.MCPPackages));
  checks.push_back(VaultCheck(setup.VaultPath));
  checks.push_back(setup.Agent.WantsClaude() ? Present("Claude Config", runtimes::IsClaudeComplete(project_dir), fix::kRepair)
                                             : Check{"Claude Config", kSkip, "", false});
  checks.push_back(setup.Agent.WantsCodex() ? Present("Codex Config", runtimes::IsCodexComplete(project_dir), fix::kRepair)
                                            : Check{"Codex Config", kSkip, "", false});
  checks.push_back(ProjectFileCheck(project_dir));
  return checks;
}

bool HasFailure(const std::vector<Check>& checks) {
  return std::any_of(checks.begin(), checks.end(),
                     [](const Check& check) { return check.Status == kMissing && !check.NonBlocking; });
}

}  // namespace zelvo::machine
