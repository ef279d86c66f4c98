#include "utils/printable_text.hpp"

#include <utf8proc.h>

namespace zelvo::utils {
namespace {

bool IsControl(utf8proc_int32_t rune) {
  if (rune == '\n' || rune == '\t') return false;
  return rune < 0x20 || (rune >= 0x7f && rune <= 0x9f);
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t rune = 0;
    auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                   static_cast<utf8proc_ssize_t>(text.size() - at), &rune);
    if (length <= 0) {
      out += "\xEF\xBF\xBD";
      at += 1;
      continue;
    }
    if (!IsControl(rune)) out.append(text.substr(at, static_cast<std::size_t>(length)));
    at += static_cast<std::size_t>(length);
  }
  return out;
}

bool IsValidUTF8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t rune = 0;
    auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                   static_cast<utf8proc_ssize_t>(text.size() - at), &rune);
    if (length <= 0) return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

}  // namespace zelvo::utils
