#include "utils/toml_string.hpp"

#include <fmt/format.h>

#include "utils/printable_text.hpp"
#include "utils/quote.hpp"

namespace zelvo::utils {
namespace {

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

std::string QuoteTOML(std::string_view text) { return WithTOMLEscapes(QuoteEscaped(ValidUTF8(text))); }

}  // namespace zelvo::utils
