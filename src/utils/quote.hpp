// The double-quoted form with backslash escapes used in messages (%q), in the
// Codex agent files and in TOML strings.
#pragma once

#include <string>
#include <string_view>

namespace zelvo::utils {

// Double quotes around the text; \" \\ \n \r \t \b \f \a \v; \xNN for other
// control bytes and invalid UTF-8; printable Unicode and the ASCII space
// unchanged; \uNNNN or \UNNNNNNNN for other code points.
std::string QuoteEscaped(std::string_view text);

}  // namespace zelvo::utils
