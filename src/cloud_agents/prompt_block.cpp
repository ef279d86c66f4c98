// Choosing the agents of a phase and the block of their instructions.
#include <fmt/format.h>

#include <array>
#include <set>

#include "cloud_agents/cloud_agents.hpp"
#include "utils/ascii_case.hpp"
#include "utils/printable_text.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cloud_agents {
namespace {

constexpr int kInstructionsLimit = 9000;
constexpr int kGlobalInstructionsLimit = 4500;
constexpr int kPackageFileLimit = 3500;

// The roles that serve each phase besides the supervisor.
std::vector<std::string_view> PhaseRoles(int number) {
  switch (number) {
    case 1: return {"dev-backend", "dev-frontend", "dev-mobile", "devops-release", "security", "data-analytics", "qa"};
    case 2: return {"arquiteto", "devops-release", "security"};
    case 3: return {"arquiteto", "docs-knowledge", "dev-backend", "dev-frontend"};
    case 4: return {"arquiteto", "dev-backend", "dev-frontend", "qa"};
    case 5: return {"arquiteto"};
    case 6: return {"docs-knowledge", "qa"};
    default: return {};
  }
}

std::string RuntimeLabel(std::string_view runtime) {
  if (runtime == "codex") return "Codex CLI";
  if (runtime == "claude") return "Claude Code";
  return std::string(runtime);
}

std::string Trimmed(std::string_view text) { return std::string(utils::TrimSpace(text)); }

}  // namespace

std::string trimForPrompt(std::string_view value, int limit) {
  std::string_view text = utils::TrimSpace(value);
  if (limit <= 0) return std::string(text);
  std::size_t offset = 0;
  int count = 0;
  while (offset < text.size() && count < limit) {
    offset += utils::CharacterLength(text.substr(offset));
    ++count;
  }
  if (offset >= text.size()) return std::string(text);
  return std::string(utils::TrimSpace(text.substr(0, offset))) +
         "\n\n[conteudo premium truncado para manter o prompt executavel]";
}

std::vector<cloud::CloudAgentDetail> selectBootstrapCloudAgents(const CloudAgentPhase& phase,
                                                                const std::vector<cloud::CloudAgentDetail>& agents) {
  std::set<std::string, std::less<>> wanted{"supervisor"};
  for (std::string_view role : PhaseRoles(phase.Number)) wanted.emplace(role);
  const std::string phase_id = utils::LowerASCII(phase.ID);

  std::vector<cloud::CloudAgentDetail> chosen;
  std::set<std::string> seen;
  for (const auto& agent : agents) {
    const std::string key = utils::LowerASCII(utils::TrimSpace(agent.Slug));
    const std::string agent_phase = utils::LowerASCII(agent.Phase);
    if (!wanted.contains(key) && agent_phase != "all" && agent_phase != phase_id) continue;
    if (!seen.insert(key).second) continue;
    chosen.push_back(agent);
  }
  return chosen.empty() ? agents : chosen;
}

std::string formatBootstrapCloudAgents(const CloudAgentPhase& phase, std::string_view runtime,
                                       const std::vector<cloud::CloudAgentDetail>& agents) {
  const auto selected = selectBootstrapCloudAgents(phase, agents);
  if (selected.empty()) return {};
  std::string block =
      "\n\n## Cloud Agents PRO\n\n"
      "Cloud Agents: enabled\n\n"
      "Estes agentes premium sao arquivos de instrucao da Zelvo Cloud. A execucao continua no runtime local "
      "selecionado, usando a conta do usuario. O Zelvo nao executa IA na VPS e nao paga tokens.\n\n";
  block += fmt::format("- Runtime local: {}\n", RuntimeLabel(runtime));
  block += fmt::format("- Fase atual: {}\n\n", phase.Title);
  block +=
      "Aplique as instrucoes abaixo como contexto complementar aos prompts base. Nao invente informacoes sem "
      "evidencia no codigo analisado.\n\n";
  for (const auto& agent : selected) {
    block += fmt::format("### {} ({}@{})\n", agent.Name.empty() ? agent.Slug : agent.Name, agent.Slug,
                         agent.Version.empty() ? "unknown" : agent.Version);
    if (!agent.Role.empty()) block += fmt::format("- Papel: {}\n", agent.Role);
    if (!agent.Phase.empty()) block += fmt::format("- Fase: {}\n", agent.Phase);
    if (!agent.Checksum.empty()) block += fmt::format("- Checksum: {}\n", agent.Checksum);
    std::string source = Trimmed(agent.Instructions);
    if (source.empty()) source = Trimmed(agent.Content);
    if (!source.empty()) block += "\n" + trimForPrompt(source, kInstructionsLimit) + "\n\n";
    if (!utils::IsBlank(agent.GlobalInstructions)) {
      block += "#### Instrucoes globais premium\n\n" +
               trimForPrompt(agent.GlobalInstructions, kGlobalInstructionsLimit) + "\n\n";
    }
    for (const auto& file : agent.PackageFiles) {
      if (utils::IsBlank(file.Content)) continue;
      block += fmt::format("#### Pacote {}\n\n", file.Path) + trimForPrompt(file.Content, kPackageFileLimit) + "\n\n";
    }
  }
  return block;
}

}  // namespace zelvo::cloud_agents
