/*
 * Builds the quoted text in one pass from left to right. ASCII bytes go through a table of short
 * escapes, while bytes from 0x80 up are decoded as UTF-8 and then kept or escaped according to
 * their Unicode category. Input that does not decode is escaped byte by byte, so malformed text is
 * still represented in full.
 */
#include "utils/quote.hpp"

#include <fmt/format.h>
#include <utf8proc.h>

namespace zelvo::utils {
namespace {

bool IsGraphic(utf8proc_int32_t codepoint) {
  switch (utf8proc_category(codepoint)) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO: case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC: case UTF8PROC_CATEGORY_ME: case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO: case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD: case UTF8PROC_CATEGORY_PS: case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI: case UTF8PROC_CATEGORY_PF: case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM: case UTF8PROC_CATEGORY_SC: case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO: case UTF8PROC_CATEGORY_ZS:
      return true;
    default:
      return false;
  }
}

void AppendEscapedAscii(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\a': out += "\\a"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  // DEL (0x7f) lies outside the range and becomes \x7f, as NUL becomes \x00.
  if (byte >= 0x20 && byte < 0x7f) {
    out += static_cast<char>(byte);
  } else {
    out += fmt::format("\\x{:02x}", byte);
  }
}

}  // namespace

std::string QuoteEscaped(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::size_t at = 0;
  while (at < text.size()) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      AppendEscapedAscii(out, byte);
      ++at;
      continue;
    }
    utf8proc_int32_t codepoint = 0;
    auto length = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &codepoint);
    // Only one byte is skipped, so decoding resumes right after it: 0xc3 followed by "A" gives
    // \xc3A.
    if (length <= 0) {
      out += fmt::format("\\x{:02x}", byte);
      ++at;
      continue;
    }
    if (IsGraphic(codepoint)) {
      out.append(text.substr(at, static_cast<std::size_t>(length)));
    } else if (codepoint < 0x10000) {
      out += fmt::format("\\u{:04x}", codepoint);
    } else {
      // Eight digits are needed above U+FFFF: U+E0001 gives \U000e0001.
      out += fmt::format("\\U{:08x}", codepoint);
    }
    at += static_cast<std::size_t>(length);
  }
  out += '"';
  return out;
}

}  // namespace zelvo::utils
