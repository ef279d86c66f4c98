#include "config/setup.hpp"

#include <algorithm>
#include <cctype>

#include "utils/clean_path.hpp"
#include "utils/printable_text.hpp"
#include "utils/quote.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::config {
namespace {

void Default(std::string& field, const std::string& value) {
  if (utils::IsBlank(field)) field = value;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

Setup DefaultSetup(const std::string& project_dir) {
  Setup setup;
  setup.SupervisorName = "Vael";
  setup.TechLeadName = "Rade";
  setup.OrchestratorName = "Vael";
  setup.BackendName = "Vezezod";
  setup.FrontendName = "Reduz";
  setup.ArchitectName = "Rade";
  setup.QAName = "Vevava";
  setup.KnowledgeName = "Zazed";
  setup.BootloaderName = "Sentinel";
  setup.Agent = AgentChoice("both");
  setup.MCPFilesystem = true;
  setup.MCPMemory = true;
  setup.ProjectDir = project_dir;
  return setup;
}

std::string ConfigPath(const std::string& project_dir) {
  return utils::JoinPath(utils::JoinPath(project_dir, ".zelvo"), "config.json");
}

Result<AgentChoice> ParseAgentChoice(const std::string& value) {
  const std::string choice = Lower(std::string(utils::TrimSpace(value)));
  if (choice.empty() || choice == "all" || choice == "both" || choice == "ambos") return AgentChoice("both");
  if (choice == "codex") return AgentChoice("codex");
  if (choice == "claude" || choice == "claude code" || choice == "claude-code") return AgentChoice("claude");
  return Fail(Errorf("escolha de runtime inválida {}; use claude, codex ou both", utils::QuoteGo(value)));
}

void Setup::ApplyDefaults(const std::string& project_dir) {
  const Setup defaults = DefaultSetup(project_dir);
  if (utils::IsBlank(SupervisorName)) SupervisorName = utils::IsBlank(OrchestratorName) ? defaults.SupervisorName : OrchestratorName;
  if (utils::IsBlank(TechLeadName)) TechLeadName = utils::IsBlank(ArchitectName) ? defaults.TechLeadName : ArchitectName;
  Default(BackendName, defaults.BackendName);
  Default(FrontendName, defaults.FrontendName);
  Default(ArchitectName, TechLeadName);
  Default(OrchestratorName, SupervisorName);
  Default(QAName, defaults.QAName);
  Default(KnowledgeName, defaults.KnowledgeName);
  Default(BootloaderName, defaults.BootloaderName);
  // Only an empty runtime is defaulted: one made of spaces is a mistake that
  // validation reports.
  if (Agent.String().empty()) Agent = defaults.Agent;
  Default(ProjectDir, project_dir);
}

Result<void> Setup::Validate() const {
  if (utils::IsBlank(VaultPath)) return Fail("caminho do Vault é obrigatório");
  // The configuration files are JSON and TOML, which hold UTF-8 only: such a
  // path would be recorded as U+FFFD and point nowhere.
  if (!utils::IsValidUTF8(VaultPath)) {
    return Fail(Errorf("caminho do Vault não é UTF-8 válido: {}; escolha uma pasta com nome em UTF-8",
                       utils::QuoteGo(VaultPath)));
  }
  const std::pair<const char*, const std::string*> names[] = {
      {"Supervisor", &SupervisorName}, {"Tech Lead", &TechLeadName}, {"Backend", &BackendName},
      {"Frontend", &FrontendName},     {"QA", &QAName},              {"Knowledge", &KnowledgeName},
      {"Bootloader", &BootloaderName},
  };
  for (const auto& [label, name] : names) {
    if (utils::IsBlank(*name)) return Fail(Errorf("nome do agente {} é obrigatório", label));
  }
  const std::string& agent = Agent.String();
  if (agent != "claude" && agent != "codex" && agent != "both") {
    return Fail(Errorf("escolha de runtime inválida {}", utils::QuoteGo(agent)));
  }
  return {};
}

}  // namespace zelvo::config
