// zelvo bootstrap: gathers the request, asks the user to own the runtime's
// token usage, runs the engine with a terminal renderer and lists the files.
#include <fmt/format.h>

#include <memory>

#include "bootstrap/run.hpp"
#include "cmd/bootstrap_renderer.hpp"
#include "cmd/bootstrap_request.hpp"
#include "cmd/bootstrap_setup.hpp"
#include "cmd/families.hpp"
#include "environment/refresh_path.hpp"
#include "ui/ansi.hpp"
#include "ui/prompt.hpp"
#include "utils/printable_text.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cmd {
namespace {

// The destination text needs only two cases, as CollectBootstrapDestination returns either "vault"
// or "workspace". The whole text is filtered after formatting, so the names and paths put into it
// pass through PrintableText as well.
void PrintBootstrapDryRun(std::ostream& out, const config::Setup& setup, const bootstrap::BootstrapRequest& request) {
  const std::string destination =
      bootstrap::ParseBootstrapDestination(request.destination_asked) == bootstrap::BootstrapDestination::kWorkspace
          ? fmt::format("Workspace {} ({})", request.workspace_name, request.workspace_path)
          : "Vault local";
  out << utils::PrintableText(fmt::format(
      "\nDry-run do Bootstrap\n\nVault: {}\nProjeto: {}\nPasta: {}\nRuntime: {}\nDestino: {}\nDocumentos: {}\n"
      "Modo read-only sem aprovações: {}\n\nNenhum runtime será chamado e nenhum arquivo será criado.\n",
      setup.vault_path, request.project_name, request.project_path, BootstrapRuntimeLabel(request.runtime_asked), destination,
      BootstrapDocumentsText(request.items), request.allow_dangerous_read_only ? "sim" : "não"));
  out.flush();
}

Result<void> ConfirmBootstrapTokenUsage(std::ostream& out) {
  out << "\nO Zelvo utilizará o runtime selecionado para analisar seu projeto e gerar conhecimento automaticamente.\n"
         "O consumo de tokens, créditos ou limites de uso é de responsabilidade da conta configurada no runtime "
         "escolhido.\n"
         "O Zelvo não realiza cobrança de tokens, não controla limites externos e não se responsabiliza por custos "
         "gerados pelo uso de Claude Code ou Codex CLI.\n"
         "Ao continuar, você confirma que entende e aceita esse comportamento.\n";
  // PromptInput does not receive this stream, so the notice is flushed to be readable before the
  // question appears.
  out.flush();
  const std::string answer = ZELVO_TRY(ui::PromptInput("Digite CONFIRMO para continuar:", "", ui::ValidateRequired));
  // Blanks around the word are ignored, but its capitals are not: " CONFIRMO " passes, while
  // "confirmo" ends the run with an error.
  if (utils::TrimSpace(answer) != "CONFIRMO") return Fail("Bootstrap cancelado: confirmação explícita não recebida");
  return {};
}

}  // namespace

// Settles all that can stop the run before the engine is called: the setup, then the request, then
// the dry run, then the confirmation. A dry run returns before the token notice, the path refresh
// and the renderer, so it starts no spinner thread.
Result<void> RunBootstrapCLI(const Edges& edges, const BootstrapOptions& options) {
  std::ostream& out = edges.out;
  const BootstrapSetup loaded = ZELVO_TRY(LoadBootstrapSetup(edges.environment, options.config_file));
  // Ctrl+C or SIGTERM cancels it: the runtime and the tools it started are
  // killed and the run stops with its session file as last saved.
  const ContextPtr& ctx = edges.context;
  const bootstrap::BootstrapRequest request = ZELVO_TRY(CollectBootstrapRequest(edges, options, loaded.setup, loaded.project_dir));
  if (options.dry_run) {
    PrintBootstrapDryRun(out, loaded.setup, request);
    return {};
  }
  if (!options.yes) ZELVO_TRY(ConfirmBootstrapTokenUsage(out));
  environment::RefreshProcessPath();

  // Built only now because its constructor may start the spinner thread. Its destructor ends that
  // thread on each of the returns below, and without ANSI support no thread is started.
  BootstrapTerminalRenderer renderer(out, options.verbose, ui::SupportsANSI());

  // The result is held instead of going straight into ZELVO_TRY: the live line has to be erased
  // after a failure too, before the caller can print the error, and the cancellation check needs
  // to see the failed result.
  Result<void> ran = bootstrap::RunBootstrap(ctx, edges.Engine(), loaded.project_dir, loaded.setup, request, &renderer);
  renderer.StopLive();
  // Cancellation matters only for a failed run: one that completed despite a late Ctrl+C still
  // counts as a success. The engine's own error is replaced by this fixed message.
  if (!ran && ctx->Cancelled()) return Fail("Bootstrap interrompido pelo usuário");
  ZELVO_TRY(std::move(ran));
  // Reached only after a successful run, so a failed or interrupted one does not end with the file
  // list.
  renderer.PrintFinalHint();
  return {};
}

void ConfigureBootstrap(const GlobalFlags& globals, Command& command) {
  auto options = std::make_shared<BootstrapOptions>();
  command.StringFlag("project", 'p', options->project, "pasta raiz do projeto a analisar");
  command.StringFlag("name", 'n', options->name, "nome do projeto no Vault");
  command.StringFlag("runtime", 0, options->runtime, "runtime local: claude ou codex");
  command.StringFlag("destination", 0, options->destination, "destino dos documentos: vault ou workspace");
  command.StringFlag("workspace-id", 0, options->workspace_id, "ID do Workspace de destino");
  command.StringFlag("workspace-name", 0, options->workspace_name, "nome do Workspace de destino");
  command.StringFlag("workspace-path", 0, options->workspace_path, "pasta local do Workspace de destino");
  command.StringFlag("generate", 0, options->generate,
                     "documentos a gerar: architecture,domains,flows,adrs,knowledge,memory");
  // It has a field of its own, and BootstrapItemsFromFlags prefers it to --generate when both hold
  // text.
  command.StringFlag("only", 0, options->only, "alias para --generate");
  command.BoolFlag("all", 0, options->all, "gerar todos os documentos");
  command.BoolFlag("yes", 'y', options->yes, "confirmar execução sem prompt final");
  command.BoolFlag("dangerous-readonly", 0, options->dangerous_readonly,
                   "permitir modo sem aprovações repetidas para comandos de leitura do runtime");
  command.BoolFlag("dry-run", 0, options->dry_run, "mostrar a configuração sem chamar runtime nem escrever no Vault");
  command.BoolFlag("verbose", 0, options->verbose, "mostrar logs detalhados do runtime");
  command.BoolFlag("non-interactive", 0, options->non_interactive,
                   "falhar se algum parâmetro obrigatório estiver ausente");
  CLI::App* app = command.App();
  // The global flags are captured by reference and must outlive the command. Their config value is
  // copied when the action runs, since parsing has not happened yet while this function configures
  // the command.
  command.SetAction([app, options, &globals](const Edges& edges) {
    options->config_file = globals.config;
    // The counts tell a flag that was given from one left out, which the bound values cannot: an
    // empty --generate is refused as an empty list, whereas a missing one leads to the question or
    // the default. CLI11's get_option throws for an unknown name, so these names must match the
    // ones bound above.
    options->generate_given = app->get_option("--generate")->count() > 0;
    options->only_given = app->get_option("--only")->count() > 0;
    options->dangerous_readonly_given = app->get_option("--dangerous-readonly")->count() > 0;
    return RunBootstrapCLI(edges, *options);
  });
}

}  // namespace zelvo::cmd
