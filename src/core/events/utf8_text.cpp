/*
 * Reads one UTF-8 character at a time from raw bytes and writes code points back as UTF-8, turning
 * malformed input into U+FFFD.
 */
#include "core/events/utf8_text.hpp"

namespace zelvo::core {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

DecodedRune DecodeRune(std::string_view text) {
  const DecodedRune invalid{kReplacementCharacter, 1};
  // Length 0 moves nothing forward, so a loop that advances by the length has to stop on empty
  // input itself.
  if (text.empty()) return {kReplacementCharacter, 0};
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};

  std::size_t length;
  char32_t rune;
  char32_t smallest;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, rune = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, rune = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, rune = lead & 0x07, smallest = 0x10000;
  } else {
    return invalid;
  }
  if (text.size() < length) return invalid;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsContinuation(byte)) return invalid;
    // Each continuation byte adds six bits: C3 A9 starts as 3, then becomes 0xC0 | 0x29 = 0xE9.
    rune = (rune << 6) | (byte & 0x3F);
  }
  // The lower bound refuses overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and belongs
  // in one byte.
  if (rune < smallest || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return invalid;
  return {rune, length};
}

void AppendUTF8(std::string& out, char32_t rune) {
  if (rune < 0x80) {
    out += static_cast<char>(rune);
  } else if (rune < 0x800) {
    out += static_cast<char>(0xC0 | (rune >> 6));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    out += static_cast<char>(0xE0 | (rune >> 12));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (rune >> 18));
    out += static_cast<char>(0x80 | ((rune >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  }
}


}  // namespace zelvo::core
