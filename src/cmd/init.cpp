// `zelvo init`: diagnose the machine, collect the setup, create the vault,
// install what is missing with the user's consent, write the Claude Code,
// Codex and MCP configurations through one write session, and validate.
#include <unistd.h>
#include "cmd/root_context.hpp"

#include <filesystem>
#include <iostream>
#include <memory>

#include <fmt/format.h>

#include "claude/claude.hpp"
#include "cmd/terminal_conflict_resolver.hpp"
#include "cmd/families.hpp"
#include "cmd/init_log.hpp"
#include "cmd/init_options.hpp"
#include "cmd/init_resume.hpp"
#include "cmd/init_setup.hpp"
#include "cmd/init_texts.hpp"
#include "cmd/install_confirmer.hpp"
#include "cmd/project_lock.hpp"
#include "cmd/readiness.hpp"
#include "cmd/tee_stream.hpp"
#include "codex/codex.hpp"
#include "config/project_file.hpp"
#include "doctor/doctor.hpp"
#include "environment/refresh_path.hpp"
#include "installer/installer.hpp"
#include "installer/obsidian.hpp"
#include "mcp/mcp.hpp"
#include "obsidian/registration.hpp"
#include "preflight/preflight.hpp"
#include "ui/session.hpp"
#include "write/write_session.hpp"
#include "vault/vault.hpp"
#include "utils/paths.hpp"

namespace zelvo::cmd {
namespace {

const char* kStatusRows[] = {"Node", "Claude", "Codex", "Obsidian", "Filesystem MCP", "Memory MCP", "Vault", "Runtime"};
const char* kDoctorRows[] = {"Node", "Claude", "Codex", "Obsidian", "Filesystem MCP", "Memory MCP", "Vault"};

// The state of one run once its screen exists.
class InitRun {
 public:
  InitRun(InitOptions options, std::string project, InitLog log)
      : options_(std::move(options)),
        project_(std::move(project)),
        log_(std::move(log)),
        screen_(ui::NewSession(&std::cout, log_.file.get(), {.Verbose = options_.verbose})) {}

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
    ui::Render(&screen_, securityNotice());
    if (!info_.IsElevated) {
      return Fail("permissões administrativas são obrigatórias para executar `zelvo init`; execute `sudo zelvo init`");
    }
    CollectedSetup collected = ZELVO_TRY(Setup(resumed));
    setup_ = collected.setup;
    ui::SetStatus(&screen_, "Runtime", initRuntimeLabel(setup_.Agent));

    const bool interactive = options_.Asks();
    auto session = ZELVO_TRY(write::NewWriteSession({
        .ProjectDir = project_,
        .Force = options_.force,
        .Safe = options_.safe,
        .DryRun = options_.dry_run,
        .Resolver = std::make_shared<TerminalConflictResolver>(interactive && !options_.dry_run, project_, &screen_),
        .VaultDir = setup_.VaultPath,
    }));

    ZELVO_TRY(WriteVault(*session));
    installer::Installer tools = MakeInstaller(interactive);
    if (options_.dry_run) {
      ui::SetStatus(&screen_, "Instalação", "dry-run");
      ui::Logf(&screen_, "Dry-run: instalações externas serão apenas diagnosticadas.");
    }
    ZELVO_TRY(SetUpNode(tools));
    ZELVO_TRY(SetUpRuntime(*session, tools, setup_.Agent.WantsClaude(), Runtime::Claude));
    ZELVO_TRY(SetUpRuntime(*session, tools, setup_.Agent.WantsCodex(), Runtime::Codex));
    ZELVO_TRY(SetUpObsidian(tools, collected.install_obsidian));
    ZELVO_TRY(SetUpMCP(*session, tools));
    ZELVO_TRY(SaveConfiguration(*session));
    Validate();
    return {};
  }

  void Step(int number, const std::string& title) { ui::SetStep(&screen_, number, kTotalSteps, title); }

  void Show(const std::string& text) { ui::Render(&screen_, {text}); }

  bool Installs() const { return !options_.skip_install && !options_.dry_run; }

  void Diagnose() {
    Step(1, "Diagnóstico inicial");
    Show("Executando verificação inicial...");
    info_ = preflight::Run(RootContext(), project_);
    ui::SetStatus(&screen_, "Node", installedStatus(info_.NodeInstalled));
    ui::SetStatus(&screen_, "Claude", installedStatus(info_.ClaudeInstalled));
    ui::SetStatus(&screen_, "Codex", installedStatus(info_.CodexInstalled));
    ui::SetStatus(&screen_, "Obsidian", installedStatus(info_.ObsidianFound));
    ui::SetStatus(&screen_, "Filesystem MCP", installedStatus(info_.FilesystemMCP));
    ui::SetStatus(&screen_, "Memory MCP", installedStatus(info_.MemoryMCP));
    ui::SetStatus(&screen_, "Permissões", !info_.IsElevated ? "ADMIN" : info_.ProjectWritable ? "OK" : "MISSING");
    const auto details = preflightDetails(info_);
    ui::Render(&screen_, details);
    for (const auto& line : details) ui::LogLine(&screen_, line);
  }

  Result<CollectedSetup> Setup(const InitResumeState* resumed) {
    if (resumed == nullptr) return collectSetup(options_, project_, &screen_);
    ui::Logf(&screen_, "Retomando instalação a partir da sessão {}", options_.resume);
    // The file's setup is used as it stands, but checked before anything is
    // written: a blank agent name would otherwise reach the vault and the
    // runtimes' agent files before the configuration is refused.
    if (auto valid = resumed->setup.Validate(); !valid) {
      return Fail(Wrap(valid.error(), fmt::format("sessão de resume {} inválida: %w", options_.resume)));
    }
    return CollectedSetup{resumed->setup, Installs()};
  }

  Result<void> WriteVault(write::Writer& writer) {
    Step(7, "Vault");
    ui::SetStatus(&screen_, "Vault", "gerando");
    Show("Gerando estrutura do Vault...");
    ZELVO_TRY(vault::Ensure(writer, options_.force, setup_));
    ui::SetStatus(&screen_, "Vault", "configurado");
    ui::Logf(&screen_, "Vault gerado/configurado em {}", setup_.VaultPath);
    return {};
  }

  installer::Installer MakeInstaller(bool interactive) {
    if (options_.verbose) {
      out_ = std::make_unique<TeeStream>(std::cout, *log_.file);
      err_ = std::make_unique<TeeStream>(std::cerr, *log_.file);
    }
    std::ostream* out = log_.file.get();
    std::ostream* err = log_.file.get();
    if (options_.verbose) {
      out = out_.get();
      err = err_.get();
    }
    return installer::NewWithOptions(utils::NewRunner(out, err),
                                     {.SkipInstall = options_.skip_install,
                                      .AssumeYes = options_.yes,
                                      .NonInteractive = options_.non_interactive,
                                      .Confirm = newInstallConfirmer(interactive, options_.yes, &screen_)});
  }

  Result<void> SetUpNode(const installer::Installer& tools) {
    if (!Installs()) return {};
    Step(7, "Node.js");
    ui::SetStatus(&screen_, "Node", "verificando");
    Show("Verificando Node.js...");
    ZELVO_TRY(tools.EnsureNode(RootContext()));
    ui::SetStatus(&screen_, "Node", "OK");
    return {};
  }

  enum class Runtime { Claude, Codex };

  Result<void> SetUpRuntime(write::Writer& writer, const installer::Installer& tools, bool wanted, Runtime runtime) {
    const bool claude = runtime == Runtime::Claude;
    const std::string row = claude ? "Claude" : "Codex";
    const std::string title = claude ? "Claude Code" : "Codex CLI";
    const std::string command = claude ? "claude" : "codex";
    if (!wanted) {
      ui::SetStatus(&screen_, row, "SKIP");
      return {};
    }
    auto context = RootContext();
    if (Installs()) {
      Step(7, title);
      ui::SetStatus(&screen_, row, "verificando");
      Show(claude ? "Verificando Claude Code..." : "Verificando Codex...");
      ZELVO_TRY(claude ? tools.EnsureClaude(context) : tools.EnsureCodex(context));
      ZELVO_TRY(requireCLICommandReady(command, title));
      ui::SetStatus(&screen_, row, "OK");
    }
    if (!options_.dry_run) ZELVO_TRY(requireCLICommandReady(command, title));
    Step(7, title);
    ui::SetStatus(&screen_, row, "configurando");
    Show(claude ? "Gerando configuração do Claude Code..." : "Gerando configuração do Codex...");
    ZELVO_TRY(claude ? claude::Ensure(writer, project_, options_.force, setup_)
                     : codex::Ensure(writer, project_, options_.force, setup_));
    ui::SetStatus(&screen_, row, "configurado");
    return {};
  }

  Result<void> SetUpObsidian(const installer::Installer& tools, bool install_wanted) {
    if (Installs() && install_wanted && !installer::IsObsidianInstalled()) {
      Step(7, "Obsidian");
      ui::SetStatus(&screen_, "Obsidian", "verificando");
      Show("Verificando Obsidian...");
      ZELVO_TRY(tools.EnsureObsidian(RootContext()));
      ui::SetStatus(&screen_, "Obsidian", "OK");
    }
    if (!options_.dry_run && installer::IsObsidianInstalled()) {
      Step(7, "Obsidian");
      ui::SetStatus(&screen_, "Obsidian", "configurando");
      Show("Registrando Vault no Obsidian...");
      ZELVO_TRY(obsidian::EnsureVaultConfigured(setup_.VaultPath));
      ui::SetStatus(&screen_, "Obsidian", "configurado");
    }
    return {};
  }

  void SetMCPRows(const std::string& status) {
    ui::SetStatus(&screen_, "Filesystem MCP", selectedStatus(setup_.MCPFilesystem, status));
    ui::SetStatus(&screen_, "Memory MCP", selectedStatus(setup_.MCPMemory, status));
  }

  Result<void> SetUpMCP(write::Writer& writer, const installer::Installer& tools) {
    if (!setup_.MCPFilesystem && !setup_.MCPMemory) {
      SetMCPRows("SKIP");
      return {};
    }
    if (Installs()) {
      Step(7, "MCP");
      SetMCPRows("verificando");
      Show("Verificando pacotes MCP...");
      ZELVO_TRY(tools.EnsureMCP(RootContext(), setup_.MCPFilesystem, setup_.MCPMemory));
    }
    Step(7, "MCP");
    SetMCPRows("configurando");
    Show("Configurando MCP...");
    ZELVO_TRY(mcp::Ensure(writer, project_, options_.force, setup_));
    SetMCPRows("configurado");
    return {};
  }

  Result<void> SaveConfiguration(write::WriteSession& session) {
    Step(7, "Configuração Zelvo");
    Show("Salvando configuração e manifest...");
    ZELVO_TRY(config::SaveProject(session, project_, setup_));
    ZELVO_TRY(session.Finish());
    session.PrintSummary(log_.file.get());
    if (options_.verbose) session.PrintSummary(&std::cout);
    return {};
  }

  void Validate() {
    Step(8, "Validação final");
    const auto checks = doctor::Run(RootContext(), project_, setup_);
    for (const auto& check : checks) {
      for (const char* row : kDoctorRows) {
        if (check.Name == row) ui::SetStatus(&screen_, row, check.Status);
      }
      if (check.Detail.empty()) {
        ui::Logf(&screen_, "{}: {}", check.Name, check.Status);
      } else {
        ui::Logf(&screen_, "{}: {} - {}", check.Name, check.Status, check.Detail);
      }
    }
    std::vector<std::string> details = {"Vault: " + setup_.VaultPath, "Runtime: " + initRuntimeLabel(setup_.Agent),
                                        "Log: " + log_.path};
    std::string prompt = "Tudo pronto. Vamos começar?";
    if (doctor::HasFailure(checks)) {
      details.push_back("");
      details.push_back(
          "Há itens pendentes. Execute `zelvo doctor` após instalar/configurar as dependências ausentes.");
      prompt.clear();
    }
    ui::RenderFinal(&screen_, options_.dry_run ? "Dry-run concluído" : "Instalação concluída", details, prompt);
  }

  InitOptions options_;
  std::string project_;
  InitLog log_;
  ui::Session screen_;
  preflight::Info info_;
  config::Setup setup_;
  std::unique_ptr<TeeStream> out_;
  std::unique_ptr<TeeStream> err_;
};

// Resuming takes the file's folder, modes and setup, and asks nothing.
Result<void> ApplyResume(InitOptions& options, std::string& project, InitResumeState& state) {
  state = ZELVO_TRY(LoadInitResume(project, options.resume));
  if (state.project_dir != project) {
    std::error_code error;
    std::filesystem::current_path(state.project_dir, error);
    if (error) return Fail(Errorf("não foi possível entrar em {}: {}", state.project_dir, error.message()));
    // Read back as an absolute folder: a relative one in the file named it
    // from the old working folder, not from the new one.
    project = ZELVO_TRY(utils::WorkingDir());
  }
  options.force = state.options.force;
  options.safe = state.options.safe;
  options.dry_run = state.options.dry_run;
  options.skip_install = state.options.skip_install;
  options.verbose = state.options.verbose;
  options.non_interactive = true;
  options.yes = true;
  environment::RefreshProcessPath();
  return {};
}

Result<void> runInit(InitOptions options) {
  std::string project = ZELVO_TRY(utils::WorkingDir());
  InitResumeState resume_state;
  const bool resuming = !options.resume.empty();
  if (resuming) ZELVO_TRY(ApplyResume(options, project, resume_state));
  if (options.force && options.safe) return Fail("use apenas um modo: --force ou --safe");
  const utils::FolderLock lock = ZELVO_TRY(LockProjectForSetup(project));
  const auto start = utils::Clock::now();
  InitLog log = ZELVO_TRY(CreateInitLog(project, start));
  environment::RefreshProcessPath();
  InitRun run(std::move(options), project, std::move(log));
  return run.Run(resuming ? &resume_state : nullptr);
}

}  // namespace

void ConfigureInit(Command& command) {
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
  command.SetAction([options] { return runInit(*options); });
}

}  // namespace zelvo::cmd
