/*
 * Holds the options, their tick marks and a cursor that wraps, so a prompt can change them key by
 * key and read the result at the end.
 */
#include "ui/choice_list.hpp"

#include <algorithm>

namespace zelvo::ui {

// ticked_ takes its size from options_, which works because options_ is declared first and so is
// already filled.
ChoiceList::ChoiceList(std::vector<std::string> options, const std::string& cursor_on,
                       const std::vector<std::string>& ticked)
    : options_(std::move(options)), ticked_(options_.size(), false) {
  for (std::size_t i = 0; i < options_.size(); ++i) {
    ticked_[i] = std::find(ticked.begin(), ticked.end(), options_[i]) != ticked.end();
  }
  auto found = std::find(options_.begin(), options_.end(), cursor_on);
  if (found != options_.end()) cursor_ = static_cast<std::size_t>(found - options_.begin());
}

void ChoiceList::Up() {
  if (options_.empty()) return;
  // The index is unsigned, so subtracting one from 0 would give a huge value.
  cursor_ = cursor_ == 0 ? options_.size() - 1 : cursor_ - 1;
}

void ChoiceList::Down() {
  if (options_.empty()) return;
  // With three options and the cursor on 2, (2 + 1) % 3 gives 0; the check above keeps the divisor
  // from being zero.
  cursor_ = (cursor_ + 1) % options_.size();
}

void ChoiceList::ToggleAtCursor() {
  if (options_.empty()) return;
  ticked_[cursor_] = !ticked_[cursor_];
}

std::vector<std::string> ChoiceList::Ticked() const {
  std::vector<std::string> result;
  for (std::size_t i = 0; i < options_.size(); ++i) {
    if (ticked_[i]) result.push_back(options_[i]);
  }
  return result;
}

}  // namespace zelvo::ui
