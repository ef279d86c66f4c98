/*
 * Builds names for vault paths in one pass over the trimmed text, with a fixed word as fallback so
 * that neither form is ever empty.
 */
#include "vault/vault_names.hpp"

#include "utils/ascii_case.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::vault {

std::string SanitizePathSegment(std::string_view value) {
  std::string name;
  for (char c : utils::TrimSpace(value)) {
    // "#", "^", "[" and "]" too: Obsidian cannot link to a note whose path
    // holds them.
    if (c == ':' || c == '*' || c == '|' || c == '#' || c == '^' || c == '[' || c == ']') {
      name += '-';
    } else if (c != '?' && c != '"' && c != '<' && c != '>' && c != '\0') {
      name += c;
    }
  }
  // Stripping comes after the replacements, so dots and spaces exposed by a dropped character go
  // too: "..a: b ?" becomes "..a- b " and then "a- b".
  const std::size_t first = name.find_first_not_of(". ");
  if (first == std::string::npos) return "Projeto";
  return name.substr(first, name.find_last_not_of(". ") - first + 1);
}

std::string Slugify(std::string_view value) {
  std::string slug;
  bool in_gap = false;
  for (char c : utils::LowerASCII(utils::TrimSpace(value))) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // A gap is written only once another letter or digit follows, which avoids dashes at either
      // end: "Foo -- Bar!" gives "foo-bar".
      if (in_gap && !slug.empty()) slug += '-';
      slug += c;
      in_gap = false;
    } else {
      in_gap = true;
    }
  }
  return slug.empty() ? "projeto" : slug;
}

}  // namespace zelvo::vault
