// Cutting the "---FILE: path" ... "---END FILE---" blocks out of an answer.
#include <re2/re2.h>

#include "bootstrap/runtime.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::bootstrap {
namespace {

constexpr std::string_view kEndMarker = "---END FILE---";

}  // namespace

std::map<std::string, std::string> ParseBootstrapFiles(std::string_view output) {
  // (?m) makes ^ and $ match at line ends, and the lazy group leaves closing blanks and dashes to
  // the rest of the pattern: "---FILE: a/b.md---" captures "a/b.md".
  static const RE2 header(R"((?m)^---FILE:\s*(.+?)\s*-*\s*$)");
  struct Header {
    std::size_t start, end;
    std::string_view path;
  };
  // The paths are views into `output`, so they hold only while its text does.
  std::vector<Header> headers;
  re2::StringPiece match[2];
  std::size_t at = 0;
  while (at <= output.size() &&
         header.Match(re2::StringPiece(output.data(), output.size()), at, output.size(), RE2::UNANCHORED, match, 2)) {
    const auto start = static_cast<std::size_t>(match[0].data() - output.data());
    const std::size_t end = start + match[0].size();
    headers.push_back({start, end, std::string_view(match[1].data(), match[1].size())});
    at = end > start ? end : end + 1;
  }

  std::map<std::string, std::string> files;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    // A block runs up to the next header or the end of the answer, so one whose end marker is
    // missing still yields its content.
    const std::size_t stop = i + 1 < headers.size() ? headers[i + 1].start : output.size();
    std::string_view content = utils::TrimSpace(output.substr(headers[i].end, stop - headers[i].end));
    if (content.ends_with(kEndMarker)) content = utils::TrimSpace(content.substr(0, content.size() - kEndMarker.size()));
    const std::string_view path = utils::TrimSpace(headers[i].path);
    if (path.empty() || content.empty()) continue;
    // The stored text ends in one newline, whatever blanks surrounded it. When a path repeats, its
    // last non-empty block wins.
    files[std::string(path)] = std::string(content) + "\n";
  }
  return files;
}

}  // namespace zelvo::bootstrap
