/*
 * Builds the setup of an init run and ends either way of collecting it with the same validation.
 * The flags fill a setup first and the runtime flag is parsed before the paths split, so a bad
 * runtime stops the run before the first question or folder. Then the vault is resolved from the
 * flags, or a series of questions edits that same setup in place. Each failing step returns its
 * error through ZELVO_TRY, so the steps after it do not run. The vault folder may be created on
 * disk before the setup as a whole is validated.
 */
#include "cmd/init_setup.hpp"

#include <algorithm>

#include "cmd/init_texts.hpp"
#include "installer/obsidian.hpp"
#include "ui/questions.hpp"
#include "utils/paths.hpp"
#include "vault/default_path.hpp"

namespace zelvo::cmd {
namespace {


config::Setup SetupFromFlags(const InitOptions& options, const std::string& project_dir) {
  config::Setup setup = config::DefaultSetup(project_dir);
  // Supervisor and orchestrator share one name, as do tech lead and architect. Each pair must stay
  // equal, so AskNames copies them again after its questions.
  setup.supervisor_name = setup.orchestrator_name = options.supervisor;
  setup.tech_lead_name = setup.architect_name = options.techlead;
  setup.backend_name = options.backend;
  setup.frontend_name = options.frontend;
  setup.qa_name = options.qa;
  setup.knowledge_name = options.knowledge;
  setup.bootloader_name = options.bootloader;
  setup.mcp_filesystem = options.mcp_filesystem;
  setup.mcp_memory = options.mcp_memory;
  return setup;
}

Result<void> CheckWritable(const std::string& path) { return utils::IsWritableDir(path); }

// The folder is tested after it is made, because creating it, or finding it there, does not prove
// that files can be written in it.
Result<void> CreateVault(const std::string& path) {
  if (auto made = utils::EnsureDir(path); !made) return made;
  return CheckWritable(path);
}

Result<CollectedSetup> WithoutQuestions(const InitOptions& options, const edges::Environment& environment,
                                        config::Setup setup, ui::Session* screen) {
  // A vault flag of only spaces and tabs counts as not given and falls back to the default path.
  const std::string vault = options.vault.find_first_not_of(" \t") == std::string::npos
                                ? vault::DefaultVaultPath(environment)
                                : options.vault;
  // Expanded before the check, so the path that is tested or created is the same one the setup
  // stores.
  setup.vault_path = ZELVO_TRY(utils::ExpandPath(vault));
  ZELVO_TRY(EnsureVaultPath(setup.vault_path, true, options.dry_run, screen));
  ui::SetStatus(screen, "Vault", "planejado");
  // Without questions nobody can agree to the Obsidian install, so it takes --yes and is still
  // dropped when installs are skipped.
  CollectedSetup collected{setup, options.yes && !options.skip_install};
  ZELVO_TRY(collected.setup.Validate());
  return collected;
}

// Each question gets the field's current value as its default, so names given by flags are offered
// again here.
Result<void> AskNames(config::Setup& setup, ui::Session* screen) {
  ui::SetStep(screen, 3, kTotalSteps, "Agentes");
  const std::pair<const char*, std::string*> names[] = {
      {"Nome do agente Supervisor:", &setup.supervisor_name}, {"Nome do agente Tech Lead:", &setup.tech_lead_name},
      {"Nome do agente Backend:", &setup.backend_name},       {"Nome do agente Frontend:", &setup.frontend_name},
      {"Nome do agente QA:", &setup.qa_name},                 {"Nome do agente Knowledge:", &setup.knowledge_name},
      {"Nome do agente Bootloader:", &setup.bootloader_name},
  };
  for (const auto& [question, field] : names) {
    *field = ZELVO_TRY(ui::AskInput(screen, question, *field, ui::ValidateRequired));
  }
  // Must follow the loop: copied earlier, these two would keep the flag names while the answers
  // changed the others.
  setup.orchestrator_name = setup.supervisor_name;
  setup.architect_name = setup.tech_lead_name;
  return {};
}

Result<void> AskVault(const InitOptions& options, const edges::Environment& environment, config::Setup& setup,
                      ui::Session* screen) {
  ui::SetStep(screen, 4, kTotalSteps, "Vault");
  std::string answer = ZELVO_TRY(
      ui::AskInput(screen, "Caminho do Vault Obsidian:", vault::DefaultVaultPath(environment), ui::ValidateRequired));
  std::string vault = ZELVO_TRY(utils::ExpandPath(answer));
  ZELVO_TRY(EnsureVaultPath(vault, false, options.dry_run, screen));
  // Stored only once the folder check has passed, so a refused or unwritable path does not reach
  // the setup.
  setup.vault_path = vault;
  ui::SetStatus(screen, "Vault", "planejado");
  return {};
}

Result<void> AskRuntime(config::Setup& setup, ui::Session* screen) {
  ui::SetStep(screen, 5, kTotalSteps, "Runtime");
  std::string answer =
      ZELVO_TRY(ui::AskSelect(screen, "Qual runtime deseja configurar?", {"Claude", "Codex", "Ambos"}, "Ambos"));
  // The answer is compared with the option texts above, so both places must change together.
  // Whatever is neither "Codex" nor "Claude", here "Ambos", becomes "both", which the status row
  // shows as "Claude + Codex".
  setup.agent = config::AgentChoice(answer == "Codex" ? "codex" : answer == "Claude" ? "claude" : "both");
  ui::SetStatus(screen, "Runtime", InitRuntimeLabel(setup.agent));
  return {};
}

Result<void> AskMCP(config::Setup& setup, ui::Session* screen) {
  ui::SetStep(screen, 6, kTotalSteps, "MCP");
  const std::vector<std::string> servers = {"Filesystem MCP", "Memory MCP"};
  auto ticked = ZELVO_TRY(ui::AskMultiSelect(screen, "Zelvo pode instalar automaticamente:", servers, servers));
  bool proceed = ZELVO_TRY(ui::AskConfirm(screen, "Prosseguir?", true));
  // Answering no ends the whole init. To go on without the servers, the user unticks them and
  // still confirms.
  if (!proceed) return Fail("inicialização cancelada");
  // The labels serve as keys and must match the list above exactly. With only "Memory MCP" ticked,
  // mcp_filesystem becomes false and mcp_memory true, whatever the flags said.
  auto has = [&ticked](const std::string& name) { return std::find(ticked.begin(), ticked.end(), name) != ticked.end(); };
  setup.mcp_filesystem = has("Filesystem MCP");
  setup.mcp_memory = has("Memory MCP");
  ui::SetStatus(screen, "Filesystem MCP", SelectedStatus(setup.mcp_filesystem, "selecionado"));
  ui::SetStatus(screen, "Memory MCP", SelectedStatus(setup.mcp_memory, "selecionado"));
  return {};
}

Result<bool> AskObsidian(const InitOptions& options, const edges::EngineEdges& engine, ui::Session* screen) {
  // The installed check stands last, so a dry run or a run that skips installs returns without
  // probing for Obsidian.
  if (options.skip_install || options.dry_run || installer::IsObsidianInstalled(*engine.runner, engine.environment)) {
    return false;
  }
  // Stays on step 6, the number AskMCP uses, under a wider title; step 7 belongs to the
  // installations.
  ui::SetStep(screen, 6, kTotalSteps, "MCP e Obsidian");
  ui::SetStatus(screen, "Obsidian", "ausente");
  return ui::AskConfirmWithDetails(screen, "Deseja instalar automaticamente?", true, {"Obsidian não encontrado."});
}

Result<CollectedSetup> WithQuestions(const InitOptions& options, config::Setup setup, const edges::EngineEdges& engine,
                                     ui::Session* screen) {
  ZELVO_TRY(AskNames(setup, screen));
  ZELVO_TRY(AskVault(options, engine.environment, setup, screen));
  ZELVO_TRY(AskRuntime(setup, screen));
  ZELVO_TRY(AskMCP(setup, screen));
  CollectedSetup collected{setup, ZELVO_TRY(AskObsidian(options, engine, screen))};
  ZELVO_TRY(collected.setup.Validate());
  return collected;
}

}  // namespace

Result<void> EnsureVaultPath(const std::string& path, bool create_without_asking, bool dry_run, ui::Session* screen) {
  // Tested before the dry-run case, so even a dry run fails on an existing path that is not a
  // writable folder.
  if (utils::PathExists(path)) return CheckWritable(path);
  if (dry_run) return {};
  if (create_without_asking) return CreateVault(path);
  ui::SetStatus(screen, "Vault", "não encontrado");
  bool create = ZELVO_TRY(
      ui::AskConfirmWithDetails(screen, "Vault não existe. Deseja criar?", true, {"Caminho: " + path}));
  // Declining is an error rather than an empty vault path, so the caller stops here.
  if (!create) return Fail(Errorf("caminho do Vault não existe: {}", path));
  return CreateVault(path);
}

Result<CollectedSetup> CollectSetup(const InitOptions& options, const std::string& project_dir,
                                    const edges::EngineEdges& engine, ui::Session* screen) {
  config::Setup setup = SetupFromFlags(options, project_dir);
  // Parsed even when questions follow: AskRuntime later replaces the value, but an invalid flag
  // still fails first.
  setup.agent = ZELVO_TRY(config::ParseAgentChoice(options.runtime));
  if (!options.Asks()) return WithoutQuestions(options, engine.environment, setup, screen);
  return WithQuestions(options, setup, engine, screen);
}

}  // namespace zelvo::cmd
