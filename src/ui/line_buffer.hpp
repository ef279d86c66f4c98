// The text being typed into a one-line prompt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/keys.hpp"

namespace zelvo::ui {

// Characters (UTF-8 sequences) in the text.
std::size_t CharacterCount(std::string_view text);

class LineBuffer {
 public:
  // Applies an editing key: characters and spaces append, Backspace removes
  // the last character (a whole UTF-8 sequence), Ctrl+U empties the line.
  // Other keys change nothing.
  void Apply(const Key& key);
  void Clear() { text_.clear(); }

  const std::string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }
  // Number of characters typed (for the password mask).
  std::size_t Characters() const { return CharacterCount(text_); }

 private:
  std::string text_;
};

}  // namespace zelvo::ui
