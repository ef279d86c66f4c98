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
  setup.SupervisorName = setup.OrchestratorName = options.supervisor;
  setup.TechLeadName = setup.ArchitectName = options.techlead;
  setup.BackendName = options.backend;
  setup.FrontendName = options.frontend;
  setup.QAName = options.qa;
  setup.KnowledgeName = options.knowledge;
  setup.BootloaderName = options.bootloader;
  setup.MCPFilesystem = options.mcp_filesystem;
  setup.MCPMemory = options.mcp_memory;
  return setup;
}

Result<void> CheckWritable(const std::string& path) { return utils::IsWritableDir(path); }

Result<void> CreateVault(const std::string& path) {
  if (auto made = utils::EnsureDir(path); !made) return made;
  return CheckWritable(path);
}

Result<CollectedSetup> WithoutQuestions(const InitOptions& options, config::Setup setup, ui::Session* screen) {
  const std::string vault = options.vault.find_first_not_of(" \t") == std::string::npos ? vault::DefaultVaultPath()
                                                                                        : options.vault;
  setup.VaultPath = ZELVO_TRY(utils::ExpandPath(vault));
  ZELVO_TRY(ensureVaultPath(setup.VaultPath, true, options.dry_run, screen));
  ui::SetStatus(screen, "Vault", "planejado");
  CollectedSetup collected{setup, options.yes && !options.skip_install};
  ZELVO_TRY(collected.setup.Validate());
  return collected;
}

Result<void> AskNames(config::Setup& setup, ui::Session* screen) {
  ui::SetStep(screen, 3, kTotalSteps, "Agentes");
  const std::pair<const char*, std::string*> names[] = {
      {"Nome do agente Supervisor:", &setup.SupervisorName}, {"Nome do agente Tech Lead:", &setup.TechLeadName},
      {"Nome do agente Backend:", &setup.BackendName},       {"Nome do agente Frontend:", &setup.FrontendName},
      {"Nome do agente QA:", &setup.QAName},                 {"Nome do agente Knowledge:", &setup.KnowledgeName},
      {"Nome do agente Bootloader:", &setup.BootloaderName},
  };
  for (const auto& [question, field] : names) {
    *field = ZELVO_TRY(ui::AskInput(screen, question, *field, ui::ValidateRequired));
  }
  setup.OrchestratorName = setup.SupervisorName;
  setup.ArchitectName = setup.TechLeadName;
  return {};
}

Result<void> AskVault(const InitOptions& options, config::Setup& setup, ui::Session* screen) {
  ui::SetStep(screen, 4, kTotalSteps, "Vault");
  std::string answer = ZELVO_TRY(
      ui::AskInput(screen, "Caminho do Vault Obsidian:", vault::DefaultVaultPath(), ui::ValidateRequired));
  std::string vault = ZELVO_TRY(utils::ExpandPath(answer));
  ZELVO_TRY(ensureVaultPath(vault, false, options.dry_run, screen));
  setup.VaultPath = vault;
  ui::SetStatus(screen, "Vault", "planejado");
  return {};
}

Result<void> AskRuntime(config::Setup& setup, ui::Session* screen) {
  ui::SetStep(screen, 5, kTotalSteps, "Runtime");
  std::string answer =
      ZELVO_TRY(ui::AskSelect(screen, "Qual runtime deseja configurar?", {"Claude", "Codex", "Ambos"}, "Ambos"));
  setup.Agent = config::AgentChoice(answer == "Codex" ? "codex" : answer == "Claude" ? "claude" : "both");
  ui::SetStatus(screen, "Runtime", initRuntimeLabel(setup.Agent));
  return {};
}

Result<void> AskMCP(config::Setup& setup, ui::Session* screen) {
  ui::SetStep(screen, 6, kTotalSteps, "MCP");
  const std::vector<std::string> servers = {"Filesystem MCP", "Memory MCP"};
  auto ticked = ZELVO_TRY(ui::AskMultiSelect(screen, "Zelvo pode instalar automaticamente:", servers, servers));
  bool proceed = ZELVO_TRY(ui::AskConfirm(screen, "Prosseguir?", true));
  if (!proceed) return Fail("inicialização cancelada");
  auto has = [&ticked](const std::string& name) { return std::find(ticked.begin(), ticked.end(), name) != ticked.end(); };
  setup.MCPFilesystem = has("Filesystem MCP");
  setup.MCPMemory = has("Memory MCP");
  ui::SetStatus(screen, "Filesystem MCP", selectedStatus(setup.MCPFilesystem, "selecionado"));
  ui::SetStatus(screen, "Memory MCP", selectedStatus(setup.MCPMemory, "selecionado"));
  return {};
}

Result<bool> AskObsidian(const InitOptions& options, const edges::ProcessRunner& programs, ui::Session* screen) {
  if (options.skip_install || options.dry_run || installer::IsObsidianInstalled(programs)) return false;
  ui::SetStep(screen, 6, kTotalSteps, "MCP e Obsidian");
  ui::SetStatus(screen, "Obsidian", "ausente");
  return ui::AskConfirmWithDetails(screen, "Deseja instalar automaticamente?", true, {"Obsidian não encontrado."});
}

Result<CollectedSetup> WithQuestions(const InitOptions& options, config::Setup setup,
                                     const edges::ProcessRunner& programs, ui::Session* screen) {
  ZELVO_TRY(AskNames(setup, screen));
  ZELVO_TRY(AskVault(options, setup, screen));
  ZELVO_TRY(AskRuntime(setup, screen));
  ZELVO_TRY(AskMCP(setup, screen));
  CollectedSetup collected{setup, ZELVO_TRY(AskObsidian(options, programs, screen))};
  ZELVO_TRY(collected.setup.Validate());
  return collected;
}

}  // namespace

Result<void> ensureVaultPath(const std::string& path, bool create_without_asking, bool dry_run, ui::Session* screen) {
  if (utils::PathExists(path)) return CheckWritable(path);
  if (dry_run) return {};
  if (create_without_asking) return CreateVault(path);
  ui::SetStatus(screen, "Vault", "não encontrado");
  bool create = ZELVO_TRY(
      ui::AskConfirmWithDetails(screen, "Vault não existe. Deseja criar?", true, {"Caminho: " + path}));
  if (!create) return Fail(Errorf("caminho do Vault não existe: {}", path));
  return CreateVault(path);
}

Result<CollectedSetup> collectSetup(const InitOptions& options, const std::string& project_dir,
                                    const edges::ProcessRunner& programs, ui::Session* screen) {
  config::Setup setup = SetupFromFlags(options, project_dir);
  setup.Agent = ZELVO_TRY(config::ParseAgentChoice(options.runtime));
  if (!options.Asks()) return WithoutQuestions(options, setup, screen);
  return WithQuestions(options, setup, programs, screen);
}

}  // namespace zelvo::cmd
