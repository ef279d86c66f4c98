/*
 * Edits and counts UTF-8 text by whole characters, using the fact that continuation bytes have the
 * form 10xxxxxx.
 */
#include "ui/line_buffer.hpp"

namespace zelvo::ui {
namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xc0) == 0x80; }

}  // namespace

void LineBuffer::Apply(const Key& key) {
  switch (key.kind) {
    case KeyKind::Char:
    case KeyKind::Space:
      text_ += key.text;
      break;
    // For "ã" (C3 A3) the loop drops A3 and the line after it drops the lead byte C3.
    case KeyKind::Backspace:
      while (!text_.empty() && IsContinuation(text_.back())) text_.pop_back();
      if (!text_.empty()) text_.pop_back();
      break;
    case KeyKind::ClearLine:
      text_.clear();
      break;
    default:
      break;
  }
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (char byte : text) {
    if (!IsContinuation(byte)) ++count;
  }
  return count;
}

}  // namespace zelvo::ui
