#include "mcp/mcp.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::mcp {
namespace {

std::string_view WithoutTrailingLineFeeds(std::string_view text) {
  while (text.ends_with('\n')) text.remove_suffix(1);
  return text;
}

std::string Appended(std::string_view existing, std::string_view block) {
  if (utils::IsBlank(existing)) return std::string(block);
  return std::string(WithoutTrailingLineFeeds(existing)) + "\n\n" + std::string(block);
}

}  // namespace

std::string replaceNamedManagedBlock(std::string_view existing, std::string_view block, std::string_view marker) {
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

std::string replaceManagedBlock(std::string_view existing, std::string_view block) {
  return replaceNamedManagedBlock(existing, block, "zelvo-ruvek");
}

}  // namespace zelvo::mcp
