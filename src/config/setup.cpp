/*
 * Supplies the default setup, fills gaps in a loaded one and checks the result. ApplyDefaults is
 * meant to run before Validate, which refuses blank persona names rather than repairing them. The
 * vault path has no default, so a record from DefaultSetup fails validation until one is set.
 */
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
  setup.supervisor_name = "Vael";
  setup.tech_lead_name = "Rade";
  setup.orchestrator_name = "Vael";
  setup.backend_name = "Vezezod";
  setup.frontend_name = "Reduz";
  setup.architect_name = "Rade";
  setup.qa_name = "Vevava";
  setup.knowledge_name = "Zazed";
  setup.bootloader_name = "Sentinel";
  setup.agent = AgentChoice("both");
  setup.mcp_filesystem = true;
  setup.mcp_memory = true;
  setup.project_dir = project_dir;
  return setup;
}

std::string ConfigPath(const std::string& project_dir) {
  return utils::JoinPath(utils::JoinPath(project_dir, ".zelvo"), "config.json");
}

// Normalises what a user types: " Claude-Code " becomes "claude", and blank input means "both".
// The AgentChoice constructor does none of this, so free text should come through here.
Result<AgentChoice> ParseAgentChoice(const std::string& value) {
  const std::string choice = Lower(std::string(utils::TrimSpace(value)));
  if (choice.empty() || choice == "all" || choice == "both" || choice == "ambos") return AgentChoice("both");
  if (choice == "codex") return AgentChoice("codex");
  if (choice == "claude" || choice == "claude code" || choice == "claude-code") return AgentChoice("claude");
  return Fail(Errorf("escolha de runtime inválida {}; use claude, codex ou both", utils::QuoteEscaped(value)));
}

void Setup::ApplyDefaults(const std::string& folder) {
  const Setup defaults = DefaultSetup(folder);
  // Each current name and its legacy alias fill each other, and the current name must be settled
  // first. With only orchestrator_name "Ana" set, the supervisor becomes "Ana"; with both blank,
  // it becomes "Vael" and the orchestrator then copies it below. Two different non-blank names are
  // both kept.
  if (utils::IsBlank(supervisor_name)) supervisor_name = utils::IsBlank(orchestrator_name) ? defaults.supervisor_name : orchestrator_name;
  if (utils::IsBlank(tech_lead_name)) tech_lead_name = utils::IsBlank(architect_name) ? defaults.tech_lead_name : architect_name;
  Default(backend_name, defaults.backend_name);
  Default(frontend_name, defaults.frontend_name);
  Default(architect_name, tech_lead_name);
  Default(orchestrator_name, supervisor_name);
  Default(qa_name, defaults.qa_name);
  Default(knowledge_name, defaults.knowledge_name);
  Default(bootloader_name, defaults.bootloader_name);
  // Only an empty runtime is defaulted: one made of spaces is a mistake that
  // validation reports.
  if (agent.String().empty()) agent = defaults.agent;
  Default(project_dir, folder);
}

Result<void> Setup::Validate() const {
  if (utils::IsBlank(vault_path)) return Fail("caminho do Vault é obrigatório");
  // The configuration files are JSON and TOML, which hold UTF-8 only: such a
  // path would be recorded as U+FFFD and point nowhere.
  if (!utils::IsValidUTF8(vault_path)) {
    return Fail(Errorf("caminho do Vault não é UTF-8 válido: {}; escolha uma pasta com nome em UTF-8",
                       utils::QuoteEscaped(vault_path)));
  }
  // The legacy orchestrator and architect names are left out, so a blank alias does not make a
  // record invalid.
  const std::pair<const char*, const std::string*> names[] = {
      {"Supervisor", &supervisor_name}, {"Tech Lead", &tech_lead_name}, {"Backend", &backend_name},
      {"Frontend", &frontend_name},     {"QA", &qa_name},              {"Knowledge", &knowledge_name},
      {"Bootloader", &bootloader_name},
  };
  for (const auto& [label, name] : names) {
    if (utils::IsBlank(*name)) return Fail(Errorf("nome do agente {} é obrigatório", label));
  }
  const std::string& choice = agent.String();
  // An exact comparison, without trimming or lowering: "Codex" from a hand-edited file is refused
  // here, although ParseAgentChoice would accept it.
  if (choice != "claude" && choice != "codex" && choice != "both") {
    return Fail(Errorf("escolha de runtime inválida {}", utils::QuoteEscaped(choice)));
  }
  return {};
}

}  // namespace zelvo::config
