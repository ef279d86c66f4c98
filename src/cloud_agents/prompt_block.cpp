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

// These limits count characters as utils::CharacterLength steps over them, not bytes, and each
// applies to one text rather than to the whole block. An agent with four long package files can
// therefore add 9000 + 4500 + 4 × 3500 = 27500 characters, plus headings and truncation notices.
constexpr int kInstructionsLimit = 9000;
constexpr int kGlobalInstructionsLimit = 4500;
constexpr int kPackageFileLimit = 3500;

// The roles that serve each phase besides the supervisor.
std::vector<std::string_view> PhaseRoles(int number) {
  // The names are compared with lower-cased slugs, so they must be written in lower case here. A
  // number outside 1 to 6 adds no roles, which leaves the supervisor and the agents whose own
  // phase matches.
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

std::string TrimForPrompt(std::string_view value, int limit) {
  std::string_view text = utils::TrimSpace(value);
  // A limit of zero or less means no limit: the text is only trimmed.
  if (limit <= 0) return std::string(text);
  std::size_t offset = 0;
  int count = 0;
  while (offset < text.size() && count < limit) {
    offset += utils::CharacterLength(text.substr(offset));
    ++count;
  }
  // A text of exactly the limit comes back whole. With a limit of 3, "abc" ends at offset 3, its
  // size, while "abcd" stops at 3 of 4 and becomes "abc" plus the notice. The notice is not
  // counted, so a cut result can exceed the limit.
  if (offset >= text.size()) return std::string(text);
  return std::string(utils::TrimSpace(text.substr(0, offset))) +
         "\n\n[conteudo premium truncado para manter o prompt executavel]";
}

// Keeps an agent when its slug is wanted for the phase, or when its own phase is "all" or this
// phase's id. The order of the input is kept.
std::vector<cloud::CloudAgentDetail> SelectBootstrapCloudAgents(const CloudAgentPhase& phase,
                                                                const std::vector<cloud::CloudAgentDetail>& agents) {
  std::set<std::string, std::less<>> wanted{"supervisor"};
  for (std::string_view role : PhaseRoles(phase.number)) wanted.emplace(role);
  const std::string phase_id = utils::LowerASCII(phase.id);

  std::vector<cloud::CloudAgentDetail> chosen;
  std::set<std::string> seen;
  for (const auto& agent : agents) {
    const std::string key = utils::LowerASCII(utils::TrimSpace(agent.slug));
    const std::string agent_phase = utils::LowerASCII(agent.phase);
    if (!wanted.contains(key) && agent_phase != "all" && agent_phase != phase_id) continue;
    // Slugs are recorded only after the filter, so a rejected entry does not block a later one
    // with the same slug that qualifies. Among qualifying entries the first wins, and " QA" and
    // "qa" count as the same slug.
    if (!seen.insert(key).second) continue;
    chosen.push_back(agent);
  }
  // When nothing matches, the whole list is returned as it came, neither filtered nor
  // deduplicated. The result is therefore empty only when the input is.
  return chosen.empty() ? agents : chosen;
}

std::string FormatBootstrapCloudAgents(const CloudAgentPhase& phase, std::string_view runtime,
                                       const std::vector<cloud::CloudAgentDetail>& agents) {
  const auto selected = SelectBootstrapCloudAgents(phase, agents);
  if (selected.empty()) return {};
  std::string block =
      "\n\n## Cloud Agents PRO\n\n"
      "Cloud Agents: enabled\n\n"
      "Estes agentes premium sao arquivos de instrucao da Zelvo Cloud. A execucao continua no runtime local "
      "selecionado, usando a conta do usuario. O Zelvo nao executa IA na VPS e nao paga tokens.\n\n";
  block += fmt::format("- Runtime local: {}\n", RuntimeLabel(runtime));
  block += fmt::format("- Fase atual: {}\n\n", phase.title);
  block +=
      "Aplique as instrucoes abaixo como contexto complementar aos prompts base. Nao invente informacoes sem "
      "evidencia no codigo analisado.\n\n";
  for (const auto& agent : selected) {
    block += fmt::format("### {} ({}@{})\n", agent.name.empty() ? agent.slug : agent.name, agent.slug,
                         agent.version.empty() ? "unknown" : agent.version);
    if (!agent.role.empty()) block += fmt::format("- Papel: {}\n", agent.role);
    if (!agent.phase.empty()) block += fmt::format("- Fase: {}\n", agent.phase);
    if (!agent.checksum.empty()) block += fmt::format("- Checksum: {}\n", agent.checksum);
    // The content stands in only when the instructions are blank, so the two never appear
    // together. The global instructions below are added in either case.
    std::string source = Trimmed(agent.instructions);
    if (source.empty()) source = Trimmed(agent.content);
    if (!source.empty()) block += "\n" + TrimForPrompt(source, kInstructionsLimit) + "\n\n";
    if (!utils::IsBlank(agent.global_instructions)) {
      block += "#### Instrucoes globais premium\n\n" +
               TrimForPrompt(agent.global_instructions, kGlobalInstructionsLimit) + "\n\n";
    }
    for (const auto& file : agent.package_files) {
      if (utils::IsBlank(file.content)) continue;
      block += fmt::format("#### Pacote {}\n\n", file.path) + TrimForPrompt(file.content, kPackageFileLimit) + "\n\n";
    }
  }
  return block;
}

}  // namespace zelvo::cloud_agents
