/*
 * Builds the doctor's table of checks from one preflight pass, version probes of commands, and the
 * state of the vault and configuration files. Run gathers the rows, using small helpers that each
 * turn a finding into a Check. What the setup does not ask for becomes a SKIP row instead of being
 * probed. HasFailure then judges the finished rows by status and NonBlocking alone, so a helper
 * decides through those two fields whether its finding counts.
 */
#include "doctor/doctor.hpp"

#include <algorithm>

#include "claude/claude.hpp"
#include "codex/codex.hpp"
#include "config/project_file.hpp"
#include "installer/obsidian.hpp"
#include "mcp/mcp.hpp"
#include "obsidian/registration.hpp"
#include "preflight/preflight.hpp"
#include "utils/clean_path.hpp"
#include "utils/paths.hpp"
#include "utils/command_lookup.hpp"
#include "utils/runner.hpp"
#include "utils/trim_space.hpp"
#include "vault/vault.hpp"

namespace zelvo::doctor {
namespace {

Check Present(const std::string& name, bool present, std::string detail = {}) {
  return {name, present ? kOK : kMissing, std::move(detail), false};
}

// Only a project directory without write permission makes this row missing. Elevation and sudo
// just shape the detail, as in "sem privilégios elevados, sudo disponível".
Check PermissionsCheck(const preflight::Info& info) {
  if (!info.ProjectWritable) return {"Permissões", kMissing, "diretório do projeto sem permissão de escrita", false};
  std::string detail = info.IsElevated ? "elevado" : "sem privilégios elevados";
  if (info.SudoAvailable) detail += ", sudo disponível";
  return {"Permissões", kOK, detail, false};
}

Check PackageManagerSummary(const preflight::Info& info) {
  std::string names;
  for (const auto& manager : info.PackageManagers) {
    // The separator is added only once a name is present, so A and C available with B absent give
    // "A, C".
    if (manager.Available) names += (names.empty() ? "" : ", ") + manager.Name;
  }
  if (names.empty()) {
    return {"Package Manager", kMissing, "nenhum gerenciador detectado; serão usados fallbacks oficiais quando disponíveis",
            true};
  }
  return {"Package Manager", kOK, names, true};
}

Check RuntimeCheck(bool wanted, const ContextPtr& context, const std::string& label, const std::string& command) {
  if (!wanted) return {label, kSkip, "", false};
  return commandCheck(context, label, command, {"--version"});
}

// A server switched on must be in the file of every runtime that is wanted:
// MISSING names the files that lack it.
Check ServerCheck(const std::string& name, bool on, const config::Setup& setup, std::string_view package) {
  if (!on) return Check{name, kSkip, "", false};
  // Lists the files without this package; an empty list therefore means every wanted runtime has
  // the server.
  const std::vector<std::string> missing = mcp::RuntimeFilesMissing(setup, package);
  if (missing.empty()) return Present(name, true);
  std::string files;
  for (const auto& path : missing) files += (files.empty() ? "" : ", ") + path;
  return Check{name, kMissing, files, false};
}

Check VaultCheck(const std::string& vault_path) {
  // A blank path is answered here, before the vault is looked at, and its detail sets it apart
  // from a vault with missing paths.
  if (utils::IsBlank(vault_path)) return {"Vault", kMissing, "not configured", false};
  return Present("Vault", vault::MissingPaths(vault_path).empty());
}

// The project file must be there and load: a damaged one would send
// bootstrap and sync nowhere they could use.
Check ProjectFileCheck(const std::string& project_dir) {
  // Two cases end as missing: a load error, which puts its message in the detail, and an absent
  // file, which loads as an empty optional and leaves the detail empty.
  auto stored = config::LoadProjectIfPresent(project_dir);
  if (!stored) return {"Zelvo Config", kMissing, stored.error().message(), false};
  return Present("Zelvo Config", stored->has_value());
}

}  // namespace

Check commandCheck(const ContextPtr& context, const std::string& label, const std::string& command,
                   const std::vector<std::string>& arguments) {
  // Looking the command up first avoids starting a process for an absent one. An empty detail then
  // means not found, while a failed run carries its error text.
  if (!utils::CommandExists(command)) return {label, kMissing, "", false};
  auto run = utils::RunVersionProbe(context, command, arguments);
  if (!run.status) return {label, kMissing, run.status.error().message(), false};
  return {label, kOK, run.output, false};
}

std::vector<Check> Run(const ContextPtr& context, const std::string& project_dir, const config::Setup& setup) {
  const preflight::Info info = preflight::Run(context, project_dir);
  std::vector<Check> checks;
  checks.push_back(PermissionsCheck(info));
  checks.push_back(PackageManagerSummary(info));
  checks.push_back(commandCheck(context, "Node", "node", {"-v"}));
  // One row per known manager on top of the summary. All are non-blocking, so a machine that lacks
  // some of them does not fail for it.
  for (const auto& manager : info.PackageManagers) {
    checks.push_back({manager.Name, manager.Available ? kOK : kMissing, "", true});
  }
  checks.push_back(RuntimeCheck(setup.Agent.WantsClaude(), context, "Claude", "claude"));
  checks.push_back(RuntimeCheck(setup.Agent.WantsCodex(), context, "Codex", "codex"));
  const bool obsidian_found = installer::IsObsidianInstalled();
  checks.push_back(Present("Obsidian", obsidian_found));
  // This row exists only when Obsidian is found and a vault path is set, so the number of rows
  // varies; look rows up by name, not by index.
  if (obsidian_found && !utils::IsBlank(setup.VaultPath)) {
    checks.push_back(Present("Obsidian Vault", obsidian::IsVaultConfigured(setup.VaultPath)));
  }
  checks.push_back(ServerCheck("Filesystem MCP", setup.MCPFilesystem, setup, mcp::kFilesystemPackage));
  checks.push_back(ServerCheck("Memory MCP", setup.MCPMemory, setup, mcp::kMemoryPackage));
  checks.push_back(VaultCheck(setup.VaultPath));
  // The configuration is inspected only for a wanted runtime; an unwanted one gets a SKIP row,
  // which keeps the row in the table without counting against the project.
  checks.push_back(setup.Agent.WantsClaude() ? Present("Claude Config", claude::IsComplete(project_dir))
                                             : Check{"Claude Config", kSkip, "", false});
  checks.push_back(setup.Agent.WantsCodex() ? Present("Codex Config", codex::IsComplete(project_dir))
                                            : Check{"Codex Config", kSkip, "", false});
  checks.push_back(ProjectFileCheck(project_dir));
  return checks;
}

// A missing "Package Manager" row alone gives false because it is non-blocking, while a missing
// "Node" row gives true. SKIP rows and an empty list give false.
bool HasFailure(const std::vector<Check>& checks) {
  return std::any_of(checks.begin(), checks.end(),
                     [](const Check& check) { return check.Status == kMissing && !check.NonBlocking; });
}

}  // namespace zelvo::doctor
