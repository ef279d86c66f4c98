// The managed-block replacer of Codex's config.toml: the user's file may hold
// anything. Replacing our block removes exactly one managed block (from a
// start marker to the end marker that closes it) and keeps every other byte
// of the file in order (only the file's outer blank space is normalised);
// without a complete block the file is kept and the block appended. A
// second run changes nothing.
#include <string>

#include "fuzz_input.hpp"
#include "mcp/mcp.hpp"
#include "utils/trim_space.hpp"

namespace {

using zelvo::fuzz::Require;

constexpr std::string_view kStart = "# zelvo-ruvek:start";
constexpr std::string_view kEnd = "# zelvo-ruvek:end";

std::string Trimmed(std::string_view text) { return std::string(zelvo::utils::TrimSpace(text)); }

std::string WithoutTrailingLineFeeds(std::string_view text) {
  while (text.ends_with('\n')) text.remove_suffix(1);
  return std::string(text);
}

// Whether `result` is `existing` with one managed block replaced by `block`.
bool ReplacedOneBlock(std::string_view existing, std::string_view block, const std::string& result) {
  const std::string body = WithoutTrailingLineFeeds(block);
  for (size_t at = result.find(body); at != std::string::npos; at = result.find(body, at + 1)) {
    const std::string before = result.substr(0, at);
    const std::string after = result.substr(at + body.size());
    // `existing` must be <before'> <removed> <after'>, where before' and
    // after' equal `before` and `after` up to the outer blank space.
    for (size_t start = existing.find(kStart); start != std::string_view::npos; start = existing.find(kStart, start + 1)) {
      if (Trimmed(std::string(existing.substr(0, start)) + "\x01") != Trimmed(before + "\x01")) continue;
      size_t end = existing.find(kEnd, start + kStart.size());
      if (end == std::string_view::npos) return false;
      std::string_view removed = existing.substr(start, end + kEnd.size() - start);
      if (removed.substr(kStart.size()).find(kStart) != std::string_view::npos) continue;
      if (Trimmed("\x01" + std::string(existing.substr(end + kEnd.size()))) == Trimmed("\x01" + after)) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = zelvo::fuzz::SplitInput(zelvo::fuzz::AsText(data, size), 2);
  const std::string existing(parts[0]);
  const std::string block = std::string(kStart) + "\n" + std::string(parts[1]) + "\n" + std::string(kEnd) + "\n";
  if (parts[1].find(kStart) != std::string_view::npos || parts[1].find(kEnd) != std::string_view::npos) return 0;

  const std::string result = zelvo::mcp::ReplaceManagedBlock(existing, block);
  const bool has_block = existing.find(kStart) != std::string::npos &&
                         existing.find(kEnd, existing.find(kStart)) != std::string::npos;
  if (has_block) {
    Require(ReplacedOneBlock(existing, block, result), "a block replace keeps every byte outside the managed block",
            existing + "\n----\n" + result);
  } else {
    const std::string_view text = zelvo::utils::TrimSpace(existing);
    const std::string kept = text.empty() ? block : WithoutTrailingLineFeeds(existing.substr(static_cast<size_t>(text.data() - existing.data()))) + "\n\n";
    Require(result.starts_with(kept),
            "without a block the file is kept (from its first text on) and the block appended", existing + "\n----\n" + result);
  }
  Require(zelvo::mcp::ReplaceManagedBlock(result, block) == result, "a second replace changes nothing",
          existing + "\n----\n" + result);
  return 0;
}
