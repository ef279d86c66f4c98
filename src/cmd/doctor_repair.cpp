/*
 * Reports what a project's setup lacks, and rewrites its managed configuration on request. The
 * check loads the setup, runs the checks and turns a failing one into an error. The repair takes
 * the project lock, loads and validates the setup, opens a write session if forced, and hands a
 * request and an installer to the provisioning run, whose events become progress lines. The flags
 * fill shared option structs that the actions read once parsing is over.
 */
#include "cmd/doctor_repair.hpp"

#include <ostream>
#include <utility>

#include "cmd/families.hpp"
#include "cmd/install_confirmer.hpp"
#include "cmd/project_lock.hpp"
#include "cmd/setup_loading.hpp"
#include "edges/runner.hpp"
#include "events/emitter.hpp"
#include "installer/installer.hpp"
#include "machine/doctor.hpp"
#include "provision/provision.hpp"
#include "provision/targets.hpp"
#include "utils/paths.hpp"
#include "utils/printable_text.hpp"
#include "write/write_session.hpp"

namespace zelvo::cmd {
namespace {

// Measured in bytes: a name of 5 gets 19 dots, one of 24 or more gets none.
constexpr std::size_t kCheckNameWidth = 24;

// Repair's lines: one per configuration it rewrites, nothing for installs
// (the installers print their own plans and output).
class RepairLines final : public events::Emitter {
 public:
  explicit RepairLines(std::ostream& out) : out_(out) {}

  void Emit(const events::Event& event) override {
    // Other kinds of event print nothing, and neither does a target missing from the table below.
    if (event.kind != events::EventKind::kConfigStart) return;
    static constexpr std::pair<const char*, const char*> kLines[] = {
        {provision::target::kVault, "Repairing Vault structure..."},
        {provision::target::kObsidian, "Repairing Obsidian vault registration..."},
        {provision::target::kClaudeConfig, "Repairing Claude Code configuration..."},
        {provision::target::kCodexConfig, "Repairing Codex configuration..."},
        {provision::target::kMCPConfig, "Repairing MCP configuration..."},
    };
    for (const auto& [target, line] : kLines) {
      // std::endl flushes, so the line is visible while the step it announces is still running.
      if (event.target == target) out_ << line << std::endl;
    }
  }

 private:
  std::ostream& out_;
};

// The installer itself is never told to skip; whether tools get installed is decided by the
// request's installs.enabled, which comes from --install-tools. The --yes answer goes to both the
// installer and its confirmer.
installer::Installer RepairInstaller(const Edges& edges, const RepairOptions& options) {
  return installer::NewWithOptions(edges::NewRunner(edges.runner, &edges.out, &edges.err), edges.environment,
                                   {.skip_install = false,
                                    .assume_yes = options.yes,
                                    .non_interactive = false,
                                    .confirm = NewInstallConfirmer(true, options.yes, nullptr),
                                    .elevated_command = "sudo zelvo repair --install-tools"});
}

// Repair rewrites the vault before installing anything and never installs
// Obsidian; it keeps no manifest of its own.
provision::Request RepairRequest(const edges::Environment& environment, const RepairOptions& options,
                                 const std::string& project, const config::Setup& setup,
                                 std::shared_ptr<write::WriteSession> session) {
  // The session is null unless the repair is forced, since RunRepair opens one under the same
  // option that sets force here.
  return provision::Request{
      .project_dir = project,
      .environment = environment,
      .setup = setup,
      .force = options.force,
      .installs = {.enabled = options.install_tools, .order = provision::InstallOrder::kAfterVault},
      .session = std::move(session),
  };
}

}  // namespace

Result<void> RunDoctor(const Edges& edges, const std::string& project, const DoctorOptions& options) {
  const config::Setup setup = ZELVO_TRY(LoadSetupForCommand(project, options.vault));
  auto checks =
      machine::Doctor(edges.context, *edges.runner, edges.environment, project, setup, {.mcp_packages = true});
  // Printed before the verdict, so a failing run still shows its full table.
  PrintChecks(edges.out, checks);
  if (machine::HasFailure(checks)) return Fail("doctor encontrou itens ausentes");
  return {};
}

Result<void> RunRepair(const Edges& edges, const std::string& project, const RepairOptions& options) {
  // Taken before the setup is read, and kept in a named variable so that it lives until the
  // function returns.
  const utils::FolderLock lock = ZELVO_TRY(LockProjectForSetup(project));
  const config::Setup setup = ZELVO_TRY(LoadSetupForCommand(project, options.vault));
  // Comes before the session and the run, so an invalid setup stops the repair before provisioning
  // starts.
  ZELVO_TRY(setup.Validate());
  // A forced repair replaces files the user may have changed: a write
  // session backs each of them up under .zelvo/backups/ first.
  std::shared_ptr<write::WriteSession> session;
  if (options.force) {
    session = ZELVO_TRY(write::NewWriteSession(
        {.project_dir = project, .force = true, .now = edges.clock->Now(), .vault_dir = setup.vault_path}));
  }
  RepairLines lines(edges.out);
  // The request receives its own share of the session, which leaves this function's pointer usable
  // for listing the backups afterwards. A failed run returns here, so neither the backup lines nor
  // the closing message are printed.
  ZELVO_TRY(provision::Run(edges.context, RepairRequest(edges.environment, options, project, setup, session),
                           RepairInstaller(edges, options), &lines));
  if (session) {
    for (const auto& entry : session->manifest().files) {
      if (!entry.backup.empty()) edges.out << "Backup: " << entry.path << " -> " << entry.backup << "\n";
    }
  }
  edges.out << "Repair complete." << std::endl;
  return {};
}

void PrintChecks(std::ostream& out, const std::vector<machine::Check>& checks) {
  for (const auto& check : checks) {
    std::string line = check.name;
    // Padding counts bytes, so names with accents end a little short.
    if (line.size() < kCheckNameWidth) line.append(kCheckNameWidth - line.size(), '.');
    line += " " + check.status;
    // Rows with an OK status end after the status, even if they carry a detail.
    if (check.status != machine::kOK) {
      // One line a row: the detail, then what mends a missing row.
      std::string tail = check.detail;
      // The remedy is shown for missing rows alone. It follows the detail after "; ", or stands by
      // itself when the detail is empty.
      if (check.status == machine::kMissing && !check.fix.empty()) {
        tail += (tail.empty() ? "" : "; ") + std::string("como resolver: ") + check.fix;
      }
      if (!tail.empty()) line += " - " + tail;
    }
    // Applied to the assembled row, so the name, status, detail and fix all pass through it.
    out << utils::PrintableLine(line) << "\n";
  }
  out.flush();
}

void ConfigureDoctor(Command& command) {
  // The flag is bound to a field of this struct and written during parsing, after this function
  // has returned. The copy captured by the action is what keeps the struct alive, so the binding
  // relies on that action staying set.
  auto options = std::make_shared<DoctorOptions>();
  command.StringFlag("vault", 0, options->vault, "sobrescrever caminho do Vault Obsidian");
  command.SetAction([options](const Edges& edges) -> Result<void> {
    // The working folder is looked up when the command runs, and a failure there becomes the
    // command's result.
    return RunDoctor(edges, ZELVO_TRY(utils::WorkingDir()), *options);
  });
}

// The options are independent: --force concerns overwriting files, --install-tools turns installs
// on, and --yes reaches the installer alone, so it does not imply --force.
void ConfigureRepair(Command& command) {
  auto options = std::make_shared<RepairOptions>();
  command.StringFlag("vault", 0, options->vault, "sobrescrever caminho do Vault Obsidian");
  command.BoolFlag("force", 0, options->force, "sobrescrever arquivos gerenciados pelo Zelvo");
  command.BoolFlag("install-tools", 0, options->install_tools, "instalar ferramentas externas ausentes");
  command.BoolFlag("yes", 'y', options->yes, "aceitar confirmações de instalação");
  command.SetAction([options](const Edges& edges) -> Result<void> {
    return RunRepair(edges, ZELVO_TRY(utils::WorkingDir()), *options);
  });
}

}  // namespace zelvo::cmd
