#include "utils/printable_text.hpp"

#include <utf8proc.h>

#include <algorithm>

namespace zelvo::utils {
namespace {

bool IsControl(utf8proc_int32_t rune) {
  if (rune == '\n' || rune == '\t') return false;
  return rune < 0x20 || (rune >= 0x7f && rune <= 0x9f);
}

// The byte length of the character at `at`, 0 when the bytes there are not
// valid UTF-8; `rune` receives the character.
std::size_t CharacterAt(std::string_view text, std::size_t at, utf8proc_int32_t& rune) {
  auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                 static_cast<utf8proc_ssize_t>(text.size() - at), &rune);
  return length <= 0 ? 0 : static_cast<std::size_t>(length);
}

// Characters that start a new line on a terminal or in an editor.
bool IsLineBreak(utf8proc_int32_t rune) {
  return rune == '\n' || rune == '\r' || rune == '\v' || rune == '\f' || rune == 0x85 || rune == 0x2028 ||
         rune == 0x2029;
}

enum class Controls { kKeep, kDrop, kOneLine };

// The text with invalid bytes as U+FFFD and, when asked, controls dropped
// (kOneLine: line breaks and tabs become spaces first).
std::string Repaired(std::string_view text, Controls controls) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t rune = 0;
    const std::size_t length = CharacterAt(text, at, rune);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      at += 1;
      continue;
    }
    if (controls == Controls::kOneLine && (IsLineBreak(rune) || rune == '\t')) {
      out += ' ';
    } else if (controls == Controls::kKeep || !IsControl(rune)) {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

}  // namespace

std::string PrintableText(std::string_view text) { return Repaired(text, Controls::kDrop); }

std::string PrintableLine(std::string_view text) { return Repaired(text, Controls::kOneLine); }

std::string ValidUTF8(std::string_view text) { return Repaired(text, Controls::kKeep); }

std::size_t CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  utf8proc_int32_t rune = 0;
  return std::max<std::size_t>(CharacterAt(text, 0, rune), 1);
}

bool IsValidUTF8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t rune = 0;
    const std::size_t length = CharacterAt(text, at, rune);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace zelvo::utils
