// Text helpers of the cloud client: trimming as the service's users type
// (Unicode white space included) and repairing invalid UTF-8 in texts that
// reach the screen.
#pragma once

#include <string>
#include <string_view>

#include "utils/printable_text.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cloud {

// Without leading and trailing white space (Unicode-aware), as an owned text.
inline std::string TrimSpace(std::string_view text) { return std::string(utils::TrimSpace(text)); }
using utils::IsBlank;

using utils::ValidUTF8;

// Whether the text can go into a request header as it is: no control
// characters (CR and LF above all) and no DEL.
bool IsHeaderSafe(std::string_view text);

}  // namespace zelvo::cloud
