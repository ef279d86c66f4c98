/*
 * Builds a persona from its embedded template: SpecFromClaude reads the asset, applies the
 * configured names and has SplitClaudeAgent cut the result into description and body. Names go in
 * before the split, so both parts carry them. A failed split is reported with the asset path in
 * front.
 */
#include "agents/spec.hpp"

#include "agents/names.hpp"
#include "embedded/assets.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::agents {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kTemplateDir = "claude/agents-template/";

std::string WithoutCarriageReturns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a carriage return right before a line feed goes; a lone one stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// The value of the first "description:" line; empty when there is none.
std::string DescriptionOf(std::string_view front_matter) {
  while (!front_matter.empty()) {
    std::size_t end = front_matter.find('\n');
    std::string_view line = front_matter.substr(0, end);
    front_matter = end == std::string_view::npos ? std::string_view{} : front_matter.substr(end + 1);
    // The first colon ends the key, so "description: Revisa: testes" gives "Revisa: testes".
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (utils::TrimSpace(line.substr(0, colon)) == "description") {
      return std::string(utils::TrimSpace(line.substr(colon + 1)));
    }
  }
  return {};
}

}  // namespace

Result<AgentParts> SplitClaudeAgent(std::string_view content) {
  if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
  if (!content.starts_with("---\n") && !content.starts_with("---\r\n")) {
    // This path leaves before line endings are normalised, so a CR LF inside the body stays.
    return AgentParts{"", std::string(utils::TrimSpace(content)) + "\n"};
  }
  std::string text = WithoutCarriageReturns(content);
  std::string_view rest = std::string_view(text).substr(text.find('\n') + 1);
  // The closing line needs a line feed on both sides; CR LF files match too because their carriage
  // returns are already gone.
  constexpr std::string_view kClosing = "\n---\n";
  std::size_t close = rest.find(kClosing);
  if (close == std::string_view::npos) return Fail("frontmatter sem fechamento");
  std::string description = DescriptionOf(rest.substr(0, close));
  if (description.empty()) return Fail("description ausente no frontmatter");
  return AgentParts{std::move(description),
                    std::string(utils::TrimSpace(rest.substr(close + kClosing.size()))) + "\n"};
}

Result<Spec> SpecFromClaude(const Role& role, const config::Setup& setup) {
  const std::string path = std::string(kTemplateDir) + std::string(role.file_name);
  std::string_view asset = ZELVO_TRY(embedded::Files().ReadFile(path));
  auto parts = SplitClaudeAgent(ApplyNames(asset, setup));
  if (!parts) return Fail(Wrap(parts.error(), path + " inválido: %w"));
  return Spec{std::string(role.id), NameFor(setup, role.id), std::move(parts->description),
              std::move(parts->body)};
}

}  // namespace zelvo::agents
