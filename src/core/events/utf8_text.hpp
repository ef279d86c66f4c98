// Decoding of child-process output as UTF-8 and trimming of white space,
// for the lines an EventWriter turns into events.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "utils/trim_space.hpp"

namespace zelvo::core {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct DecodedRune {
  char32_t rune;
  std::size_t length;  // bytes consumed, at least 1 for non-empty input
};

// The character at the start of `text`. A byte that does not begin a valid,
// complete and shortest encoding (surrogates and values past U+10FFFF
// included) yields U+FFFD and consumes one byte.
DecodedRune DecodeRune(std::string_view text);

void AppendUTF8(std::string& out, char32_t rune);

using utils::TrimSpace;

}  // namespace zelvo::core
