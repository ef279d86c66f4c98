#include "utils/toml_string.hpp"

#include <fmt/format.h>
#include <utf8proc.h>

#include "utils/quote.hpp"

namespace zelvo::utils {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The text with every byte that does not start a valid UTF-8 sequence
// replaced by U+FFFD, byte by byte as the quoted form counts them.
std::string ValidUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::size_t at = 0;
  while (at < text.size()) {
    utf8proc_int32_t codepoint = 0;
    auto length = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &codepoint);
    if (length <= 0) {
      out += kReplacementCharacter;
      ++at;
      continue;
    }
    out.append(text.substr(at, static_cast<std::size_t>(length)));
    at += static_cast<std::size_t>(length);
  }
  return out;
}

// Rewrites the escapes of a quoted text that TOML does not know. Escapes are
// read pairwise, so an escaped backslash followed by "x" stays as it is.
std::string WithTOMLEscapes(std::string_view quoted) {
  std::string out;
  out.reserve(quoted.size());
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 1 == quoted.size()) {
      out += quoted[i];
      continue;
    }
    char kind = quoted[i + 1];
    if (kind == 'a') {
      out += "\\u0007";
    } else if (kind == 'v') {
      out += "\\u000b";
    } else if (kind == 'x' && i + 3 < quoted.size()) {
      out += "\\u00";
      out.append(quoted.substr(i + 2, 2));
      i += 2;
    } else {
      out += '\\';
      out += kind;
    }
    ++i;
  }
  return out;
}

}  // namespace

std::string QuoteTOML(std::string_view text) { return WithTOMLEscapes(QuoteGo(ValidUTF8(text))); }

}  // namespace zelvo::utils
