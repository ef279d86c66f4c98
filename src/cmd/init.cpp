// `zelvo init`: diagnose the machine, collect the setup, then run the
// install-and-configure sequence (vault, tools with the user's consent,
// Claude Code, Codex and MCP configurations through one write session, and
// validation) with the init screen listening.
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "cmd/families.hpp"
#include "cmd/init_log.hpp"
#include "cmd/init_options.hpp"
#include "cmd/init_resume.hpp"
#include "cmd/init_screen.hpp"
#include "cmd/init_setup.hpp"
#include "cmd/init_texts.hpp"
#include "cmd/install_confirmer.hpp"
#include "cmd/project_lock.hpp"
#include "cmd/tee_stream.hpp"
#include "cmd/terminal_conflict_resolver.hpp"
#include "environment/refresh_path.hpp"
#include "installer/installer.hpp"
#include "installer/obsidian.hpp"
#include "machine/preflight.hpp"
#include "provision/provision.hpp"
#include "ui/session.hpp"
#include "utils/paths.hpp"
#include "write/write_session.hpp"

namespace zelvo::cmd {
namespace {

// These names are the keys handed to ui::SetStatus, so they must match the spelling used by the
// screen's event table, diagnosis and validation. Steps marks each one pending first, so a row not
// yet reached reads as pending.
const char* kStatusRows[] = {"Node", "Claude", "Codex", "Obsidian", "Filesystem MCP", "Memory MCP", "Vault", "Runtime"};

// The state of one run once its screen exists.
class InitRun {
 public:
  // The screen takes its log pointer from log_ and its verbose flag from options_, since the
  // parameters have been moved from by then. That works because both members are declared before
  // screen_.
  InitRun(const Edges& edges, InitOptions options, std::string project, InitLog log)
      : edges_(edges),
        options_(std::move(options)),
        project_(std::move(project)),
        log_(std::move(log)),
        screen_(ui::NewSession(&edges_.out, log_.file.get(), {.verbose = options_.verbose, .clock = edges_.clock})) {}

  // Single exit of a run: an error from Steps, raised by a check or passed on by ZELVO_TRY, is
  // drawn on the screen here and still returned to the caller. `resumed` is null for a fresh run.
  Result<void> Run(const InitResumeState* resumed) {
    auto result = Steps(resumed);
    if (!result) ui::RenderError(&screen_, &result.error());
    return result;
  }

 private:
  Result<void> Steps(const InitResumeState* resumed) {
    for (const char* row : kStatusRows) ui::SetStatus(&screen_, row, "pendente");
    ui::Logf(&screen_, "Iniciando zelvo init em {}", project_);
    ui::Logf(&screen_, "Log persistente: {}", log_.path);

    Diagnose();
    Step(2, "Permissões e segurança");
    ui::Render(&screen_, SecurityNotice());
    // Reads info_, so Diagnose has to run first. Dry runs are held to this check too, and it comes
    // before the setup questions and the write session.
    if (!info_.is_elevated) {
      return Fail("permissões administrativas são obrigatórias para executar `zelvo init`; execute `sudo zelvo init`");
    }
    CollectedSetup collected = ZELVO_TRY(Setup(resumed));
    // Set before the write session takes its vault path, the listener is built and Request reads
    // it.
    setup_ = collected.setup;
    ui::SetStatus(&screen_, "Runtime", InitRuntimeLabel(setup_.agent));

    const bool interactive = options_.Asks();
    // Conflicts are put to the user only when questions are allowed and files will really be
    // written: with --dry-run the resolver is non-interactive even if Asks() is true.
    auto session = ZELVO_TRY(write::NewWriteSession({
        .project_dir = project_,
        .force = options_.force,
        .safe = options_.safe,
        .dry_run = options_.dry_run,
        .resolver = std::make_shared<TerminalConflictResolver>(interactive && !options_.dry_run, project_, &screen_),
        .now = edges_.clock->Now(),
        .vault_dir = setup_.vault_path,
    }));

    installer::Installer tools = MakeInstaller(interactive);
    InitScreen listener(&screen_, setup_, options_.dry_run);
    // The session is shared with the request, so it is still held here for the summaries below. On
    // an error this returns at once, and neither the summaries nor the validation are shown.
    provision::Outcome outcome =
        ZELVO_TRY(provision::Run(edges_.context, Request(session, collected.install_obsidian), tools, &listener));
    session->PrintSummary(log_.file.get());
    if (options_.verbose) session->PrintSummary(&edges_.out);
    RenderInitValidation(&screen_, outcome, setup_, log_.path, options_.dry_run);
    return {};
  }

  void Step(int number, const std::string& title) { ui::SetStep(&screen_, number, kTotalSteps, title); }

  void Show(const std::string& text) { ui::Render(&screen_, {text}); }

  bool Installs() const { return !options_.skip_install && !options_.dry_run; }

  void Diagnose() {
    Step(1, "Diagnóstico inicial");
    Show("Executando verificação inicial...");
    info_ = machine::Preflight(edges_.context, *edges_.runner, edges_.environment, project_);
    RenderInitDiagnosis(&screen_, info_);
  }

  Result<CollectedSetup> Setup(const InitResumeState* resumed) {
    if (resumed == nullptr) return CollectSetup(options_, project_, edges_.Engine(), &screen_);
    ui::Logf(&screen_, "Retomando instalação a partir da sessão {}", options_.resume);
    // The file's setup is used as it stands, but checked before anything is
    // written: a blank agent name would otherwise reach the vault and the
    // runtimes' agent files before the configuration is refused.
    if (auto valid = resumed->setup.Validate(); !valid) {
      return Fail(Wrap(valid.error(), fmt::format("sessão de resume {} inválida: %w", options_.resume)));
    }
    // With no question to ask, Obsidian is wanted whenever installs are on; Request still drops it
    // if it is already installed.
    return CollectedSetup{resumed->setup, Installs()};
  }

  installer::Installer MakeInstaller(bool interactive) {
    // With --verbose the installers' output goes to streams built over both the command's stream
    // and the log, otherwise to the log alone. The streams are members because the runner gets
    // plain pointers, which must stay valid after this function returns.
    if (options_.verbose) {
      out_ = std::make_unique<TeeStream>(edges_.out, *log_.file);
      err_ = std::make_unique<TeeStream>(edges_.err, *log_.file);
    }
    std::ostream* out = log_.file.get();
    std::ostream* err = log_.file.get();
    if (options_.verbose) {
      out = out_.get();
      err = err_.get();
    }
    return installer::NewWithOptions(edges::NewRunner(edges_.runner, out, err), edges_.environment,
                                     {.skip_install = options_.skip_install,
                                      .assume_yes = options_.yes,
                                      .non_interactive = options_.non_interactive,
                                      .confirm = NewInstallConfirmer(interactive, options_.yes, &screen_),
                                      .elevated_command = "sudo zelvo init"});
  }

  // Obsidian is installed only when wanted and missing: the screen shows no
  // Obsidian install step otherwise.
  provision::Request Request(std::shared_ptr<write::WriteSession> session, bool obsidian_wanted) const {
    // Obsidian's presence is looked up only when it is wanted. Wanted but already found gives
    // obsidian = false, so its install is not requested.
    return provision::Request{
        .project_dir = project_,
        .environment = edges_.environment,
        .setup = setup_,
        .force = options_.force,
        .dry_run = options_.dry_run,
        .installs = {.enabled = Installs(),
                     .order = provision::InstallOrder::kWithEachTool,
                     .obsidian = obsidian_wanted && !installer::IsObsidianInstalled(*edges_.runner, edges_.environment),
                     .verify_runtimes = true,
                     .obsidian_optional = true},
        .session = std::move(session),
        .finish_session = true,
        .check_mcp_packages = true,
        .validate = true,
        .announce_steps = true,
    };
  }

  const Edges& edges_;
  InitOptions options_;
  std::string project_;
  InitLog log_;
  // Holds pointers to the log stream and to the edges' output. Members are destroyed in reverse
  // order, so the screen goes before log_, and the Edges behind edges_ must outlive the run.
  ui::Session screen_;
  machine::Info info_;
  config::Setup setup_;
  std::unique_ptr<TeeStream> out_;
  std::unique_ptr<TeeStream> err_;
};

// Resuming takes the file's folder, modes and setup, and asks nothing.
Result<void> ApplyResume(InitOptions& options, std::string& project, InitResumeState& state) {
  state = ZELVO_TRY(LoadInitResume(project, options.resume));
  // A file with a blank project_dir comes back with the current folder and moves nothing. A file
  // naming /b, resumed from /a, changes the working folder to /b, and RunInit then locks and logs
  // in /b.
  if (state.project_dir != project) {
    std::error_code error;
    std::filesystem::current_path(state.project_dir, error);
    if (error) return Fail(Errorf("não foi possível entrar em {}: {}", state.project_dir, error.message()));
    // Read back as an absolute folder: a relative one in the file named it
    // from the old working folder, not from the new one.
    project = ZELVO_TRY(utils::WorkingDir());
  }
  // Runtime, vault and MCP choices are not copied here: a resumed run takes them from state.setup.
  options.force = state.options.force;
  options.safe = state.options.safe;
  options.dry_run = state.options.dry_run;
  options.skip_install = state.options.skip_install;
  options.verbose = state.options.verbose;
  // With these set Asks() is false, so neither the conflict resolver nor the install confirmer is
  // interactive.
  options.non_interactive = true;
  options.yes = true;
  environment::RefreshProcessPath();
  return {};
}

Result<void> RunInit(const Edges& edges, InitOptions options) {
  std::string project = ZELVO_TRY(utils::WorkingDir());
  InitResumeState resume_state;
  const bool resuming = !options.resume.empty();
  // Resuming comes first because it may change both the project and the modes: the --force and
  // --safe check then covers the modes stored in the file, and the lock covers the folder that
  // will be written. The lock is held until RunInit returns.
  if (resuming) ZELVO_TRY(ApplyResume(options, project, resume_state));
  if (options.force && options.safe) return Fail("use apenas um modo: --force ou --safe");
  const utils::FolderLock lock = ZELVO_TRY(LockProjectForSetup(project));
  const auto start = edges.clock->Now();
  InitLog log = ZELVO_TRY(CreateInitLog(project, start));
  environment::RefreshProcessPath();
  InitRun run(edges, std::move(options), project, std::move(log));
  return run.Run(resuming ? &resume_state : nullptr);
}

}  // namespace

void ConfigureInit(Command& command) {
  // Shared by the flags below and the action, which keeps it alive after ConfigureInit returns.
  // The initial values in InitOptions are the defaults, so both MCP servers start as selected.
  auto options = std::make_shared<InitOptions>();
  command.StringFlagWithAlias("runtime", "agent", options->runtime, "runtime a configurar: claude, codex ou both",
                              "alias legado para --runtime");
  command.StringFlagWithAlias("supervisor", "orchestrator", options->supervisor, "nome do agente Supervisor",
                              "alias legado para --supervisor");
  command.StringFlagWithAlias("techlead", "architect", options->techlead, "nome do agente Tech Lead",
                              "alias legado para --techlead");
  command.StringFlag("backend", 0, options->backend, "nome do agente Backend");
  command.StringFlag("frontend", 0, options->frontend, "nome do agente Frontend");
  command.StringFlag("qa", 0, options->qa, "nome do agente QA");
  command.StringFlag("knowledge", 0, options->knowledge, "nome do agente Knowledge");
  command.StringFlag("bootloader", 0, options->bootloader, "nome do agente Bootloader");
  command.StringFlag("vault", 0, options->vault, "caminho do Vault Obsidian");
  command.BoolFlag("mcp-filesystem", 0, options->mcp_filesystem, "configurar Filesystem MCP");
  command.BoolFlag("mcp-memory", 0, options->mcp_memory, "configurar Memory MCP");
  command.BoolFlag("yes", 'y', options->yes, "aceitar confirmações padrão");
  command.BoolFlag("force", 0, options->force, "sobrescrever arquivos gerenciados pelo Zelvo");
  command.BoolFlag("safe", 0, options->safe, "modo seguro: nunca sobrescrever arquivos existentes");
  command.BoolFlag("dry-run", 0, options->dry_run, "mostrar ações sem criar, alterar ou instalar nada");
  command.BoolFlag("skip-install", 0, options->skip_install, "pular instalação de ferramentas externas");
  command.BoolFlag("non-interactive", 0, options->non_interactive, "executar sem perguntas interativas");
  command.BoolFlag("verbose", 0, options->verbose, "não limpar a tela e exibir logs completos");
  command.StringFlag("resume", 0, options->resume, "retomar uma instalação Zelvo interrompida para recarregar PATH");
  // RunInit takes the options by value, so ApplyResume changes a copy and leaves the parsed flags
  // as they were.
  command.SetAction([options](const Edges& edges) { return RunInit(edges, *options); });
}

}  // namespace zelvo::cmd
