/*
 * Turns an outside name into a single path element; different names may coincide, as "a/b" and
 * "a:b" both give "a-b".
 */
#include "workspace/safe_name.hpp"

#include "utils/trim_space.hpp"

namespace zelvo::workspace {

std::string SafeName(std::string_view text) {
  std::string name(utils::TrimSpace(text));
  if (name.empty()) return "workspace";
  for (char& c : name) {
    if (c == '\\' || c == '/' || c == ':' || c == '\0') c = '-';
  }
  if (name == "." || name == "..") return std::string(name.size(), '-');
  return name;
}

}  // namespace zelvo::workspace
