#include "agents/slug.hpp"

#include <utf8proc.h>

#include "utils/trim_space.hpp"

namespace zelvo::agents {
namespace {

bool IsSlugChar(utf8proc_int32_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string Slug(std::string_view value) {
  std::string_view text = utils::TrimSpace(value);
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    utf8proc_int32_t codepoint = 0;
    auto length = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &codepoint);
    // A byte that is not UTF-8 counts as one character of its own.
    at += length > 0 ? static_cast<std::size_t>(length) : 1;
    // Unicode lower-casing can land on ASCII (the Kelvin sign becomes "k").
    utf8proc_int32_t lower = length > 0 ? utf8proc_tolower(codepoint) : -1;
    if (IsSlugChar(lower)) {
      out += static_cast<char>(lower);
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "zelvo" : out;
}

}  // namespace zelvo::agents
