// The records a terminal screen shows: the current step and the status table.
#pragma once

#include <string>
#include <vector>

namespace zelvo::ui {

struct Step {
  std::string title;
  int current = 0;
  int total = 0;
};

struct StatusItem {
  std::string name;
  std::string value;
};

// Rows in insertion order; names are unique.
using DiagnosticStatus = std::vector<StatusItem>;

}  // namespace zelvo::ui
