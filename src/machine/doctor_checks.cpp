#include <algorithm>
#include <future>
#include <optional>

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
  if (!info.project_writable) {
    return {"Permissões", kMissing, "diretório do projeto sem permissão de escrita", false,
            fix::ProjectNotWritable(project_dir)};
  }
  std::string detail = info.is_elevated ? "elevado" : "sem privilégios elevados";
  if (info.sudo_available) detail += ", sudo disponível";
  return {"Permissões", kOK, detail, false};
}

// The names of the managers found; with `installing_only`, Snap (only ever
// detected, never used to install) is left out.
std::string AvailableManagers(const machine::Info& info, bool installing_only = false) {
  std::string names;
  for (const auto& manager : info.package_managers) {
    if (installing_only && manager.command == "snap") continue;
    if (manager.available) names += (names.empty() ? "" : ", ") + manager.name;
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
  if (manager.available) return {manager.name, kOK, "", true};
  if (!installing.empty()) return {manager.name, kSkip, "não usado neste sistema (" + installing + ")", true};
  return {manager.name, kMissing, "", true, fix::NoPackageManager()};
}

Check RuntimeCheck(bool wanted, const ContextPtr& context, const edges::ProcessRunner& programs,
                   const std::string& label, const std::string& command, const char* package) {
  if (!wanted) return {label, kSkip, "", false};
  Check check = CommandCheck(context, programs, label, command, {"--version"});
  if (check.status == kMissing) check.fix = fix::Runtime(package, installer::NpmCommand(programs).has_value());
  return check;
}

// A server switched on must be in the file of every runtime that is wanted
// (MISSING names the files that lack it) and, when its package was asked
// about, that package must be installed.
Check ServerCheck(const edges::Environment& environment, const std::string& name, bool on,
                  const config::Setup& setup, std::string_view package, std::optional<bool> package_installed) {
  if (!on) return Check{name, kSkip, "", false};
  const std::vector<std::string> missing = mcp::RuntimeFilesMissing(environment, setup, package);
  std::string detail;
  for (const auto& path : missing) detail += (detail.empty() ? "" : ", ") + path;
  if (package_installed == false) {
    detail = "pacote " + std::string(package) + " não instalado" + (detail.empty() ? "" : "; ausente em " + detail);
    return Check{name, kMissing, detail, false, fix::kInstallTools};
  }
  if (missing.empty()) return Present(name, true, "");
  return Check{name, kMissing, detail, false, fix::kRepair};
}

// The checks that start a program, each begun on its own thread: a probe
// spends its time waiting for its child (node, npm and the runtimes take a
// tenth of a second or more to start), so together they take as long as the
// slowest rather than their sum. The rows keep their fixed order.
struct StartedProbes {
  std::future<Check> node;
  std::future<Check> claude;
  std::future<Check> codex;
  std::optional<std::future<bool>> filesystem_package;
  std::optional<std::future<bool>> memory_package;
};

template <typename Probe>
auto Begun(Probe probe) {
  return std::async(std::launch::async, std::move(probe));
}

Check NodeCheck(const ContextPtr& context, const edges::ProcessRunner& programs) {
  Check node = CommandCheck(context, programs, "Node", "node", {"-v"});
  if (node.status == kMissing) node.fix = fix::kInstallTools;
  return node;
}

// Only a server that is switched on has its package asked about.
std::optional<std::future<bool>> PackageProbe(bool asked, const ContextPtr& context,
                                              const edges::ProcessRunner& programs, std::string_view package) {
  if (!asked) return std::nullopt;
  return Begun([&programs, context, package] {
    return installer::NpmPackageInstalled(programs, context, std::string(package));
  });
}

StartedProbes BeginProbes(const ContextPtr& context, const edges::ProcessRunner& programs, const config::Setup& setup,
                          const DoctorOptions& options) {
  const bool claude = setup.agent.WantsClaude();
  const bool codex = setup.agent.WantsCodex();
  return {
      .node = Begun([&programs, context] { return NodeCheck(context, programs); }),
      .claude = Begun([&programs, context, claude] {
        return RuntimeCheck(claude, context, programs, "Claude", "claude", installer::kClaudePackage);
      }),
      .codex = Begun([&programs, context, codex] {
        return RuntimeCheck(codex, context, programs, "Codex", "codex", installer::kCodexPackage);
      }),
      .filesystem_package =
          PackageProbe(options.mcp_packages && setup.mcp_filesystem, context, programs, mcp::kFilesystemPackage),
      .memory_package = PackageProbe(options.mcp_packages && setup.mcp_memory, context, programs, mcp::kMemoryPackage),
  };
}

std::optional<bool> Answer(std::optional<std::future<bool>>& probe) {
  if (!probe) return std::nullopt;
  return probe->get();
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

Check CommandCheck(const ContextPtr& context, const edges::ProcessRunner& programs, const std::string& label,
                   const std::string& command, const std::vector<std::string>& arguments) {
  if (!edges::CommandExists(programs, command)) return {label, kMissing, "", false};
  auto run = edges::RunVersionProbe(programs, context, command, arguments);
  if (!run.status) return {label, kMissing, run.status.error().message(), false};
  return {label, kOK, run.output, false};
}

std::vector<Check> Doctor(const ContextPtr& context, const edges::ProcessRunner& programs,
                          const edges::Environment& environment, const std::string& project_dir,
                          const config::Setup& setup, DoctorOptions options) {
  // Preflight settles the search path before any probe looks a program up.
  const machine::Info info = machine::Preflight(context, programs, environment, project_dir);
  StartedProbes probes = BeginProbes(context, programs, setup, options);
  std::vector<Check> checks;
  checks.push_back(PermissionsCheck(info, project_dir));
  checks.push_back(PackageManagerSummary(info));
  checks.push_back(probes.node.get());
  const std::string installing = AvailableManagers(info, true);
  for (const auto& manager : info.package_managers) checks.push_back(ManagerRow(manager, installing));
  checks.push_back(probes.claude.get());
  checks.push_back(probes.codex.get());
  const bool obsidian_found = installer::IsObsidianInstalled(programs, environment);
  checks.push_back(Present("Obsidian", obsidian_found, fix::Obsidian()));
  if (obsidian_found && !utils::IsBlank(setup.vault_path)) {
    checks.push_back(
        Present("Obsidian Vault", obsidian::IsVaultConfigured(environment, setup.vault_path), fix::kRepair));
  }
  checks.push_back(ServerCheck(environment, "Filesystem MCP", setup.mcp_filesystem, setup, mcp::kFilesystemPackage,
                               Answer(probes.filesystem_package)));
  checks.push_back(ServerCheck(environment, "Memory MCP", setup.mcp_memory, setup, mcp::kMemoryPackage,
                               Answer(probes.memory_package)));
  checks.push_back(VaultCheck(setup.vault_path));
  checks.push_back(setup.agent.WantsClaude()
                       ? Present("Claude Config", runtimes::IsClaudeComplete(environment), fix::kRepair)
                       : Check{"Claude Config", kSkip, "", false});
  checks.push_back(setup.agent.WantsCodex()
                       ? Present("Codex Config", runtimes::IsCodexComplete(environment), fix::kRepair)
                       : Check{"Codex Config", kSkip, "", false});
  checks.push_back(ProjectFileCheck(project_dir));
  return checks;
}

bool HasFailure(const std::vector<Check>& checks) {
  return std::any_of(checks.begin(), checks.end(),
                     [](const Check& check) { return check.status == kMissing && !check.non_blocking; });
}

}  // namespace zelvo::machine
