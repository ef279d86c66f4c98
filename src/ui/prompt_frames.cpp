/*
 * Builds the text of a prompt at a given moment and measures how much of the screen that text
 * takes. The frame functions are pure: they turn the question, the typed text or the list into a
 * string, and colour is added in one place according to the style. The measuring functions work on
 * that finished string, so they have to step over the escape sequences that colouring put there.
 * Rows are counted per line from its display width, not from its bytes.
 */
#include "ui/prompt_frames.hpp"

#include <utf8proc.h>

#include "ui/ansi.hpp"

namespace zelvo::ui {
namespace {

std::string Paint(const FrameStyle& style, std::string_view sgr, std::string_view text) {
  // Empty text gets no sequences, so nothing invisible is emitted for it.
  if (!style.colour || text.empty()) return std::string(text);
  return std::string(sgr) + std::string(text) + std::string(kReset);
}

std::string Bold(const FrameStyle& s, std::string_view t) { return Paint(s, "\x1b[1m", t); }
std::string Faint(const FrameStyle& s, std::string_view t) { return Paint(s, "\x1b[2m", t); }
std::string Cyan(const FrameStyle& s, std::string_view t) { return Paint(s, "\x1b[36m", t); }

std::string QuestionLine(const FrameStyle& style, std::string_view question) {
  return Paint(style, "\x1b[1;32m", "?") + " " + Bold(style, question);
}

// Skips ESC [ ... final; returns the index after the sequence.
std::size_t SkipEscape(std::string_view text, std::size_t at) {
  // For ESC [ 3 6 m this walks past "[", "3" and "6", stops on "m" and steps over it. An ESC
  // without "[" skips one byte, and a sequence cut short ends at the end of the text.
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '[') {
    ++i;
    while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
    if (i < text.size()) ++i;
  }
  return i;
}

}  // namespace

std::string InputFrame(const FrameStyle& style, std::string_view question, std::string_view hint,
                       std::string_view typed, std::string_view refusal) {
  std::string frame;
  if (!refusal.empty()) frame += Paint(style, "\x1b[31m", std::string("✗ ") + std::string(refusal)) + "\n";
  frame += QuestionLine(style, question) + " ";
  if (!hint.empty()) frame += Faint(style, std::string("(") + std::string(hint) + ")") + " ";
  // The typed text comes last, which leaves the end of the frame where the next character belongs.
  frame += typed;
  return frame;
}

std::string ChoiceFrame(const FrameStyle& style, std::string_view question, const ChoiceList& list,
                        bool ticks) {
  std::string_view help = ticks ? "(↑/↓ move, espaço marca, Enter confirma)" : "(↑/↓ move, Enter escolhe)";
  std::string frame = QuestionLine(style, question) + " " + Faint(style, help);
  for (std::size_t i = 0; i < list.Options().size(); ++i) {
    bool here = i == list.Cursor();
    // Both prefixes are two columns wide, so the options stay aligned as the cursor moves.
    std::string line = here ? "› " : "  ";
    if (ticks) line += list.IsTicked(i) ? "[x] " : "[ ] ";
    line += list.Options()[i];
    // The newline stays outside the coloured part, so colour begins and ends within one line.
    frame += "\n" + (here ? Cyan(style, line) : line);
  }
  return frame;
}

std::string AnsweredFrame(const FrameStyle& style, std::string_view question, std::string_view answer) {
  return QuestionLine(style, question) + " " + Cyan(style, answer);
}

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\x1b') {
      i = SkipEscape(text, i);
      continue;
    }
    utf8proc_int32_t code = 0;
    auto read = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                 static_cast<utf8proc_ssize_t>(text.size() - i), &code);
    if (read <= 0) {  // invalid byte: the terminal shows one replacement cell
      // Moving on by one byte keeps the loop from standing still on invalid UTF-8.
      ++width;
      ++i;
      continue;
    }
    int cells = utf8proc_charwidth(code);
    // A combining mark has width 0, so it adds no column to the letter it follows.
    width += cells > 0 ? static_cast<std::size_t>(cells) : 0;
    i += static_cast<std::size_t>(read);
  }
  return width;
}

int FrameRows(std::string_view frame, int columns) {
  // Guards the division below when the terminal width is unknown.
  if (columns <= 0) columns = 80;
  int rows = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = frame.find('\n', start);
    std::string_view line = frame.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::size_t width = DisplayWidth(line);
    // Rounds up: at 80 columns a width of 80 gives 159 / 80 = 1 row and a width of 81 gives 2. An
    // empty line still takes a row, which the formula alone would count as 0.
    rows += width == 0 ? 1 : static_cast<int>((width + columns - 1) / columns);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return rows;
}

}  // namespace zelvo::ui
