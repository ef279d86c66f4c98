/*
 * Builds a search path in one pass: WidenedSearchPath splits the current value, appends the
 * platform folders, has UniqueEntries expand and filter the list, and joins what is left. Since
 * the current entries come first, they win over a platform folder that repeats them.
 */
#include "environment/search_path.hpp"

#include <set>

#include <utf8proc.h>

#include "utils/expand_env.hpp"
#include "utils/clean_path.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::environment {
namespace {

// Lower-cases UTF-8 text; bytes that are not valid UTF-8 stay as they are.
std::string LowerCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    utf8proc_int32_t code = 0;
    utf8proc_ssize_t length = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &code);
    if (length <= 0) {
      // An invalid byte is copied and skipped alone, so the loop moves on and decoding resumes at
      // the next byte.
      out += text[i++];
      continue;
    }
    utf8proc_uint8_t encoded[4];
    utf8proc_ssize_t written = utf8proc_encode_char(utf8proc_tolower(code), encoded);
    out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
    // Advances by the bytes read, not those written, as the two can differ: the Kelvin sign takes
    // three bytes and its lower case "k" one.
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// Two entries naming the same folder have the same key.
std::string FolderKey(std::string_view entry) { return LowerCase(utils::CleanPath(entry)); }

std::vector<std::string> SplitEntries(std::string_view path) {
  std::vector<std::string> entries;
  // A blank path gives no entries; the loop below would give one.
  if (utils::IsBlank(path)) return entries;
  while (true) {
    std::size_t colon = path.find(':');
    // Without a colon this takes the whole rest. "a::b" gives "a", "" and "b"; UniqueEntries later
    // drops the empty one.
    entries.emplace_back(path.substr(0, colon));
    if (colon == std::string_view::npos) break;
    path.remove_prefix(colon + 1);
  }
  return entries;
}

std::string Join(const std::vector<std::string>& entries) {
  std::string joined;
  for (const std::string& entry : entries) {
    // An empty result marks the first entry, which holds because UniqueEntries lets no empty entry
    // through.
    if (!joined.empty()) joined += ':';
    joined += entry;
  }
  return joined;
}

}  // namespace

std::vector<std::string> PlatformFolders(const std::optional<std::string>& home) {
  std::vector<std::string> folders = {"/usr/local/bin", "/opt/homebrew/bin"};
  if (home && !home->empty()) {
    folders.push_back(utils::JoinPath(*home, ".local/bin"));
    folders.push_back(utils::JoinPath(*home, ".npm-global/bin"));
  }
  return folders;
}

std::vector<std::string> UniqueEntries(const std::vector<std::string>& entries) {
  std::vector<std::string> kept;
  std::set<std::string> seen;
  for (const std::string& entry : entries) {
    // Expanded before trimming, so an entry whose variable is unset or blank is dropped too.
    std::string expanded = utils::ExpandEnvironment(entry);
    std::string trimmed(utils::TrimSpace(expanded));
    if (trimmed.empty()) continue;
    // The first spelling wins: after "/opt/Tools", "/opt/tools" is dropped.
    if (!seen.insert(FolderKey(trimmed)).second) continue;
    kept.push_back(std::move(trimmed));
  }
  return kept;
}

std::string WidenedSearchPath(std::string_view current, const std::optional<std::string>& home) {
  std::vector<std::string> entries = SplitEntries(current);
  // With "/usr/local/bin:/bin" and no home, the result is "/usr/local/bin:/bin:/opt/homebrew/bin".
  for (std::string& folder : PlatformFolders(home)) entries.push_back(std::move(folder));
  return Join(UniqueEntries(entries));
}

}  // namespace zelvo::environment
