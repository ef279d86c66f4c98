// Lower-casing of the ASCII letters only: enough for comparing words of the
// system's own vocabulary (runtime ids, folder names, file extensions).
#pragma once

#include <string>
#include <string_view>

namespace zelvo::utils {

inline std::string LowerASCII(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace zelvo::utils
