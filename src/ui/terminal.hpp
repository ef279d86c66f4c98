// The user's terminal while a prompt runs: raw key input and a redrawable
// frame on screen. Opening it switches the terminal to raw mode; destroying
// it restores the previous mode, whatever way the prompt ends.
#pragma once

#include <memory>
#include <string_view>
#include <termios.h>

#include "ui/keys.hpp"
#include "ui/prompt_frames.hpp"
#include "utils/error.hpp"

namespace zelvo::ui {

class Terminal {
 public:
  // Reads from the standard input when it is a terminal, else from /dev/tty;
  // ErrNoTerminal when there is neither.
  static Result<std::unique_ptr<Terminal>> Open();

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal();

  Result<Key> ReadKey();

  // Replaces the frame drawn last (if any) with `frame`; the cursor stays at
  // its end.
  void Draw(std::string_view frame);
  // Replaces the frame and ends its line: the next frame starts below it.
  void Finish(std::string_view frame);
  void HideCursor();

  const FrameStyle& Style() const { return style_; }

 private:
  Terminal(int in_fd, bool close_in, int out_fd, bool close_out, const termios& saved);
  void Write(std::string_view text);
  int Columns() const;

  int in_fd_;
  bool close_in_;
  int out_fd_;
  bool close_out_;
  termios saved_;
  FrameStyle style_;
  bool cursor_hidden_ = false;
  int drawn_rows_ = 0;
};

// Puts a terminal that a prompt holds in raw mode back to its normal mode;
// for a process about to end outside the prompt's own flow.
void RestoreTerminalBeforeExit();

}  // namespace zelvo::ui
