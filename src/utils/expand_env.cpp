/*
 * Scans the text once from left to right, copying plain characters and letting a small parser say
 * which name follows a "$" and how much text it takes. Values are appended without being scanned
 * again, so a "$" inside a value is not expanded.
 */
#include "utils/expand_env.hpp"
#include "utils/process_environment.hpp"

#include <cstdlib>

namespace zelvo::utils {
namespace {

bool IsNameChar(char c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}  // namespace zelvo::utils

bool IsSpecialName(char c) {
  return c == '*' || c == '#' || c == '$' || c == '@' || c == '!' || c == '?' || c == '-' ||
         (c >= '0' && c <= '9');
}  // namespace zelvo::utils

struct Reference {
  std::string_view name;  // empty when nothing is named
  std::size_t length;     // characters after the "$" that the reference takes
};

Reference ReadReference(std::string_view rest) {
  if (rest.front() == '{') {
    if (rest.size() > 2 && IsSpecialName(rest[1]) && rest[2] == '}') return {rest.substr(1, 1), 3};
    std::size_t close = rest.find('}');
    // Only the brace is consumed: "${AB" comes out as "AB".
    if (close == std::string_view::npos) return {{}, 1};
    if (close == 1) return {{}, 2};
    // For "{HOME}" close is 5: the name takes 4 characters, the reference 6.
    return {rest.substr(1, close - 1), close + 1};
  }
  // One character only: "$12" is the value of "1" followed by a literal "2".
  if (IsSpecialName(rest.front())) return {rest.substr(0, 1), 1};
  std::size_t end = 0;
  while (end < rest.size() && IsNameChar(rest[end])) ++end;
  return {rest.substr(0, end), end};
}  // namespace zelvo::utils

}  // namespace

std::string ExpandEnvironment(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // A final "$" is copied here, so ReadReference never gets an empty view, on which front()
    // would be undefined.
    if (text[i] != '$' || i + 1 == text.size()) {
      out += text[i++];
      continue;
    }
    Reference ref = ReadReference(text.substr(i + 1));
    if (!ref.name.empty()) {
      out += EnvironmentText(std::string(ref.name));
    } else if (ref.length == 0) {
      out += '$';
    }
    i += 1 + ref.length;
  }
  return out;
}  // namespace zelvo::utils

}  // namespace zelvo::utils
