// The state of a single or multiple choice: options, cursor and ticks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zelvo::ui {

class ChoiceList {
 public:
  // The cursor starts on the first option equal to `cursor_on` (the first
  // option when none is); options equal to one of `ticked` start ticked.
  ChoiceList(std::vector<std::string> options, const std::string& cursor_on,
             const std::vector<std::string>& ticked = {});

  // Moves the cursor, wrapping around at both ends.
  void Up();
  void Down();
  void ToggleAtCursor();

  const std::vector<std::string>& Options() const { return options_; }
  std::size_t Cursor() const { return cursor_; }
  bool IsTicked(std::size_t index) const { return ticked_[index]; }
  const std::string& AtCursor() const { return options_[cursor_]; }
  // The ticked options in option order.
  std::vector<std::string> Ticked() const;

 private:
  std::vector<std::string> options_;
  std::vector<bool> ticked_;
  std::size_t cursor_ = 0;
};

}  // namespace zelvo::ui
