// White-space trimming shared by the drawing code of the terminal screen.
#pragma once

#include <string_view>

namespace zelvo::ui {

inline std::string_view TrimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

inline bool IsBlank(std::string_view text) { return TrimSpace(text).empty(); }

}  // namespace zelvo::ui
