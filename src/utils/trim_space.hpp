// Trimming of surrounding white space, Unicode-aware: the ASCII blanks plus
// the Unicode space separators, NEL, and the line and paragraph separators.
#pragma once

#include <string_view>

namespace zelvo::utils {

// The text without the white space at both ends (a view into `text`).
std::string_view TrimSpace(std::string_view text);

// True when the text holds nothing but white space.
inline bool IsBlank(std::string_view text) { return TrimSpace(text).empty(); }

}  // namespace zelvo::utils
