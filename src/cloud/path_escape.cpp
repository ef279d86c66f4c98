/*
 * Percent-encodes text byte by byte for request paths and queries, and decodes a path segment
 * back. Both encoders go through Escape and differ only in whether a dot is kept;
 * IdentifierSegment checks an identifier before encoding it.
 */
#include "cloud/path_escape.hpp"

#include <fmt/format.h>

#include "utils/quote.hpp"

namespace zelvo::cloud {
namespace {

bool Unreserved(unsigned char c, bool keep_dots) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         (c == '.' && keep_dots) || c == '_' || c == '~';
}

std::string Escape(std::string_view text, bool keep_dots) {
  std::string out;
  out.reserve(text.size());
  // Read as unsigned so that bytes above 0x7F format as two digits: "é" in UTF-8 becomes "%C3%A9".
  for (unsigned char c : text) {
    if (Unreserved(c, keep_dots)) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

}  // namespace

std::string EscapePathSegment(std::string_view text) { return Escape(text, false); }

std::string EscapeQueryValue(std::string_view text) { return Escape(text, true); }

Result<std::string> IdentifierSegment(std::string_view id, std::string_view what) {
  if (id.empty()) return Fail(Errorf("identificador de {} vazio", what));
  if (id == "." || id == "..") return Fail(Errorf("identificador de {} inválido: {}", what, utils::QuoteEscaped(id)));
  for (unsigned char c : id) {
    if (c < 0x20 || c == 0x7f) {
      return Fail(Errorf("identificador de {} inválido: contém caracteres de controle", what));
    }
  }
  return EscapePathSegment(id);
}

}  // namespace zelvo::cloud

namespace zelvo::cloud {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> UnescapePathSegment(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: for "%4" i + 2 is 2, the size, and it is refused,
    // while "%41" gives 4 * 16 + 1 = 65, "A".
    if (i + 2 >= text.size()) return std::nullopt;
    int high = HexDigit(text[i + 1]);
    int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    // Steps over the digits, so decoding happens once: "%252F" becomes "%2F" and not "/".
    i += 2;
  }
  return out;
}

}  // namespace zelvo::cloud
