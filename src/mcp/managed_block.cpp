#include <fmt/format.h>

#include "mcp/mcp.hpp"
#include "utils/toml_check.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::mcp {
namespace {

std::string_view WithoutTrailingLineFeeds(std::string_view text) {
  while (text.ends_with('\n')) text.remove_suffix(1);
  return text;
}

// The file without the blank space before its first line of text, as a
// replace leaves it: an append and a later replace then agree on the text,
// so running twice changes nothing.
std::string_view WithoutLeadingBlankSpace(std::string_view text) {
  const std::string_view trimmed = utils::TrimSpace(text);
  return trimmed.empty() ? trimmed : text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

std::string Appended(std::string_view existing, std::string_view block) {
  if (utils::IsBlank(existing)) return std::string(block);
  return std::string(WithoutTrailingLineFeeds(WithoutLeadingBlankSpace(existing))) + "\n\n" + std::string(block);
}

// "linha 3 (# m:start), linha 9 (# m:end)": where the marker lines are.
std::string MarkerLines(std::string_view text, std::string_view marker) {
  const std::string start_line = "# " + std::string(marker) + ":start";
  const std::string end_line = "# " + std::string(marker) + ":end";
  std::string found;
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    const std::string_view line = utils::TrimSpace(text.substr(at, end - at));
    if (line == start_line || line == end_line) {
      if (!found.empty()) found += ", ";
      found += fmt::format("linha {} ({})", number, line);
    }
    at = end + 1;
  }
  return found.empty() ? "nenhuma" : found;
}

}  // namespace

std::string ReplaceNamedManagedBlock(std::string_view existing, std::string_view block, std::string_view marker) {
  const std::string start_line = "# " + std::string(marker) + ":start";
  const std::string end_line = "# " + std::string(marker) + ":end";
  std::size_t first_start = existing.find(start_line);
  if (first_start == std::string_view::npos) return Appended(existing, block);
  std::size_t end = existing.find(end_line, first_start + start_line.size());
  if (end == std::string_view::npos) return Appended(existing, block);
  // A start marker left without its end (and followed by the complete block
  // appended on an earlier run) must not take the user's text below it
  // along: the block is the one that the end marker closes.
  std::size_t start = existing.rfind(start_line, end);
  std::string replaced = std::string(existing.substr(0, start)) + std::string(WithoutTrailingLineFeeds(block)) +
                         std::string(existing.substr(end + end_line.size()));
  return std::string(utils::TrimSpace(replaced)) + "\n";
}

std::string ReplaceManagedBlock(std::string_view existing, std::string_view block) {
  return ReplaceNamedManagedBlock(existing, block, "zelvo-ruvek");
}

Result<std::string> UpdatedCodexConfig(const std::string& path, std::string_view existing, std::string_view block,
                                       std::string_view marker) {
  std::string updated = ReplaceNamedManagedBlock(existing, block, marker);
  auto checked = utils::CheckTOML(updated);
  // A file that was already unreadable is not made worse by our block.
  if (checked || !utils::CheckTOML(existing)) return updated;
  return Fail(Errorf(
      "{}: o bloco do zelvo deixaria o arquivo inválido para o Codex ({}); nada foi gravado. Corrija os marcadores "
      "\"# {}:start\" e \"# {}:end\" (um início e um fim, uma só vez) nas linhas: {}",
      path, checked.error().message(), marker, marker, MarkerLines(existing, marker)));
}

}  // namespace zelvo::mcp
