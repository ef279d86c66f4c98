#include "cloud/path_escape.hpp"

#include <fmt/format.h>

namespace zelvo::cloud {
namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

}  // namespace

std::string EscapePathSegment(std::string_view text) { return Escape(text); }

std::string EscapeQueryValue(std::string_view text) { return Escape(text); }

}  // namespace zelvo::cloud
