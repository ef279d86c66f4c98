// The records a terminal screen shows: the current step and the status table.
#pragma once

#include <string>
#include <vector>

namespace zelvo::ui {

struct Step {
  std::string Title;
  int Current = 0;
  int Total = 0;
};

struct StatusItem {
  std::string Name;
  std::string Value;
};

// Rows in insertion order; names are unique.
using DiagnosticStatus = std::vector<StatusItem>;

}  // namespace zelvo::ui
