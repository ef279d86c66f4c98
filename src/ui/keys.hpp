// Turning the bytes a terminal sends in raw mode into key presses.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "utils/error.hpp"

namespace zelvo::ui {

enum class KeyKind {
  Char,        // a printable character, in `text` (one UTF-8 sequence)
  Space,       // the space bar (`text` is " ")
  Enter,
  Backspace,
  ClearLine,   // Ctrl+U
  Up,
  Down,
  Left,
  Right,
  Interrupt,   // Ctrl+C
  EndOfInput,  // the terminal is gone
  Other,       // anything the prompts ignore
};

struct Key {
  KeyKind kind = KeyKind::Other;
  std::string text;
};

// Where the bytes come from: the terminal, or a string in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte, waiting as long as it takes; nullopt at end of input.
  virtual Result<std::optional<unsigned char>> Next() = 0;
  // The next byte when one arrives within `wait`; nullopt otherwise.
  virtual Result<std::optional<unsigned char>> NextWithin(std::chrono::milliseconds wait) = 0;
};

// Reads one key press. A lone Escape is told apart from an escape sequence by
// the short pause after it.
Result<Key> ReadKey(ByteSource& source);

}  // namespace zelvo::ui
