// Text helpers of the cloud client: trimming as the service's users type
// (Unicode white space included) and repairing invalid UTF-8 in texts that
// reach the screen.
#pragma once

#include <string>
#include <string_view>

namespace zelvo::cloud {

// Without leading and trailing white space: the ASCII blanks, U+0085,
// U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
std::string TrimSpace(std::string_view text);

inline bool IsBlank(std::string_view text) { return TrimSpace(text).empty(); }

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ValidUTF8(std::string_view text);

}  // namespace zelvo::cloud
