#include "ui/ansi.hpp"
#include "utils/process_environment.hpp"

#include <cstdlib>
#include <iostream>
#include <string_view>
#include <unistd.h>

namespace zelvo::ui {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool EnvironmentAllowsANSI() {
  if (!utils::EnvironmentText("NO_COLOR").empty()) return false;
  if (EqualsIgnoringCase(utils::EnvironmentText("TERM"), "dumb")) return false;
  return true;
}

// isatty rather than "any character device": /dev/null is one too, and
// nobody reads colour there.
bool SupportsANSI() { return EnvironmentAllowsANSI() && isatty(STDOUT_FILENO) == 1; }

void Clear() {
  if (!SupportsANSI()) return;
  // Through std::cout so the sequence stays ordered with the screen text
  // written to the same stream.
  std::cout << "\x1b[H\x1b[2J" << std::flush;
}

}  // namespace zelvo::ui
