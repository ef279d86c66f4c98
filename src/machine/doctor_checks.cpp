#include <algorithm>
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

// A version question's row: missing when the program is not there (no
// answer) or fails (the detail is the run's error), OK with the trimmed
// output (the version) otherwise.
Check VersionRow(const std::string& label, const edges::RunOutputResult* answer) {
  if (answer == nullptr) return {label, kMissing, "", false};
  if (!answer->status) return {label, kMissing, answer->status.error().message(), false};
  return {label, kOK, answer->output, false};
}

Check RuntimeRow(bool wanted, const edges::ProcessRunner& programs, const std::string& label,
                 const edges::RunOutputResult* answer, const char* package) {
  if (!wanted) return {label, kSkip, "", false};
  Check check = VersionRow(label, answer);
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

// The programs doctor asks, started together and watched by one thread:
// together they take about as long as the slowest (node, npm and the
// runtimes take a tenth of a second or more each to start). A program that
// is not there is not asked.
class Questions {
 public:
  Questions(const ContextPtr& context, const edges::ProcessRunner& programs) : context_(context), programs_(programs) {}

  // `command arguments...` for its version, when the command is found.
  std::optional<std::size_t> Version(const std::string& command, const std::vector<std::string>& arguments) {
    if (!edges::CommandExists(programs_, command)) return std::nullopt;
    return Add(edges::VersionQuestion(programs_, context_, command, arguments));
  }

  // Whether npm has the package; nullopt without npm.
  std::optional<std::size_t> NpmPackage(std::string_view package) {
    std::optional<utils::ProcessSpec> question = installer::NpmPackageQuestion(programs_, context_, std::string(package));
    if (!question) return std::nullopt;
    return Add(std::move(*question));
  }

  void Ask() { answers_ = edges::AskAll(programs_, questions_); }

  // The answer to the question at `place`; null when it was not asked.
  const edges::RunOutputResult* Answer(std::optional<std::size_t> place) const {
    return place ? &answers_.at(*place) : nullptr;
  }

 private:
  std::size_t Add(utils::ProcessSpec question) {
    questions_.push_back(std::move(question));
    return questions_.size() - 1;
  }

  const ContextPtr& context_;
  const edges::ProcessRunner& programs_;
  std::vector<utils::ProcessSpec> questions_;
  std::vector<edges::RunOutputResult> answers_;
};

// A package asked about is installed when npm's answer is yes; without npm
// it is not. Nullopt: not asked.
std::optional<bool> PackageInstalled(bool asked, const Questions& questions, std::optional<std::size_t> place) {
  if (!asked) return std::nullopt;
  const edges::RunOutputResult* answer = questions.Answer(place);
  return answer != nullptr && answer->status.has_value();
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
  if (!edges::CommandExists(programs, command)) return VersionRow(label, nullptr);
  const edges::RunOutputResult answer = edges::RunVersionProbe(programs, context, command, arguments);
  return VersionRow(label, &answer);
}

std::vector<Check> Doctor(const ContextPtr& context, const edges::ProcessRunner& programs,
                          const edges::Environment& environment, const std::string& project_dir,
                          const config::Setup& setup, DoctorOptions options) {
  // The search path is settled before any program is looked up.
  const machine::Info info = machine::PreflightRights(programs, project_dir);
  const bool claude = setup.agent.WantsClaude();
  const bool codex = setup.agent.WantsCodex();
  const bool filesystem_package = options.mcp_packages && setup.mcp_filesystem;
  const bool memory_package = options.mcp_packages && setup.mcp_memory;
  Questions questions(context, programs);
  const auto node_version = questions.Version("node", {"-v"});
  const auto claude_version = claude ? questions.Version("claude", {"--version"}) : std::nullopt;
  const auto codex_version = codex ? questions.Version("codex", {"--version"}) : std::nullopt;
  const auto filesystem_listed = filesystem_package ? questions.NpmPackage(mcp::kFilesystemPackage) : std::nullopt;
  const auto memory_listed = memory_package ? questions.NpmPackage(mcp::kMemoryPackage) : std::nullopt;
  questions.Ask();

  std::vector<Check> checks;
  checks.push_back(PermissionsCheck(info, project_dir));
  checks.push_back(PackageManagerSummary(info));
  Check node = VersionRow("Node", questions.Answer(node_version));
  if (node.status == kMissing) node.fix = fix::kInstallTools;
  checks.push_back(std::move(node));
  const std::string installing = AvailableManagers(info, true);
  for (const auto& manager : info.package_managers) checks.push_back(ManagerRow(manager, installing));
  checks.push_back(
      RuntimeRow(claude, programs, "Claude", questions.Answer(claude_version), installer::kClaudePackage));
  checks.push_back(RuntimeRow(codex, programs, "Codex", questions.Answer(codex_version), installer::kCodexPackage));
  const bool obsidian_found = installer::IsObsidianInstalled(programs, environment);
  checks.push_back(Present("Obsidian", obsidian_found, fix::Obsidian()));
  if (obsidian_found && !utils::IsBlank(setup.vault_path)) {
    checks.push_back(
        Present("Obsidian Vault", obsidian::IsVaultConfigured(environment, setup.vault_path), fix::kRepair));
  }
  checks.push_back(ServerCheck(environment, "Filesystem MCP", setup.mcp_filesystem, setup, mcp::kFilesystemPackage,
                               PackageInstalled(filesystem_package, questions, filesystem_listed)));
  checks.push_back(ServerCheck(environment, "Memory MCP", setup.mcp_memory, setup, mcp::kMemoryPackage,
                               PackageInstalled(memory_package, questions, memory_listed)));
  checks.push_back(VaultCheck(setup.vault_path));
  checks.push_back(claude ? Present("Claude Config", runtimes::IsClaudeComplete(environment), fix::kRepair)
                          : Check{"Claude Config", kSkip, "", false});
  checks.push_back(codex ? Present("Codex Config", runtimes::IsCodexComplete(environment), fix::kRepair)
                         : Check{"Codex Config", kSkip, "", false});
  checks.push_back(ProjectFileCheck(project_dir));
  return checks;
}

bool HasFailure(const std::vector<Check>& checks) {
  return std::any_of(checks.begin(), checks.end(),
                     [](const Check& check) { return check.status == kMissing && !check.non_blocking; });
}

}  // namespace zelvo::machine
