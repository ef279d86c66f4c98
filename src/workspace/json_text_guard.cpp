/*
 * Filters a JSON document between the file and the parser. Next hands out bytes from a small
 * output buffer and refills it from Raw, which takes bytes given back before it reads the file.
 * Inside a text, InText sends each byte to the escape, multibyte or plain path, and these pass
 * their output through Emit, which counts decoded bytes against the limit. The marks gathered on
 * the way are published at the closing quote.
 */
#include "workspace/json_text_guard.hpp"

#include <cstring>

#include "utils/printable_text.hpp"

namespace zelvo::workspace {
namespace {

constexpr std::size_t kLongestWord = 4096;

bool IsStructural(int c) {
  return c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' || c == ' ' || c == '\t' ||
         c == '\n' || c == '\r';
}

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t EncodedLength(unsigned code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  return 3;
}

}  // namespace

int GuardedJsonText::Raw() {
  if (!pushed_back_.empty()) {
    const int c = pushed_back_.front();
    pushed_back_.pop_front();
    return c;
  }
  return std::getc(file_);
}

void GuardedJsonText::Emit(std::string_view bytes, std::size_t decoded) {
  decoded_ += decoded;
  // The count never falls within a text, so after the first overflow the rest of that text is
  // dropped too; the next opening quote resets it.
  if (decoded_ > max_text_bytes_) {
    marks_.too_long = true;
    return;
  }
  out_.append(bytes);
}

void GuardedJsonText::Invalid() {
  marks_.invalid = true;
  Emit("?", 1);
}

bool GuardedJsonText::ReadHex(std::string& digits, unsigned& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = Raw();
    const int digit = HexValue(c);
    if (digit < 0) {
      // Given back: it may be the text's closing quote.
      if (c != EOF) PushBack(c);
      return false;
    }
    digits += static_cast<char>(c);
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return true;
}

void GuardedJsonText::Unicode() {
  std::string high = "\\u";
  unsigned value = 0;
  if (!ReadHex(high, value)) return Invalid();
  if (value >= 0xDC00 && value <= 0xDFFF) return Invalid();  // a low half alone
  if (value < 0xD800 || value > 0xDBFF) return Emit(high, EncodedLength(value));
  // A high half must be followed by an escaped low half.
  const int backslash = Raw();
  if (backslash != '\\') {
    if (backslash != EOF) PushBack(backslash);
    return Invalid();
  }
  const int u = Raw();
  if (u != 'u') {
    if (u != EOF) PushBack(u);
    // Given back last so that it is read first: after a lone high half, \n is still seen as an
    // escape of its own.
    PushBack('\\');
    return Invalid();
  }
  std::string low = "\\u";
  unsigned low_value = 0;
  if (!ReadHex(low, low_value) || low_value < 0xDC00 || low_value > 0xDFFF) {
    // What was read after the high half is read again as its own escape.
    for (auto it = low.rbegin(); it != low.rend(); ++it) PushBack(static_cast<unsigned char>(*it));
    return Invalid();
  }
  Emit(high + low, 4);
}

void GuardedJsonText::Escape() {
  const int c = Raw();
  if (c == EOF) return;  // the parser meets the end of a broken answer
  if (std::strchr("\"\\/bfnrt", c) != nullptr) {
    const char escape[2] = {'\\', static_cast<char>(c)};
    return Emit(std::string_view(escape, 2), 1);
  }
  if (c == 'u') return Unicode();
  Invalid();
}

void GuardedJsonText::Multibyte(int lead) {
  std::string bytes(1, static_cast<char>(lead));
  while (bytes.size() < 4) {
    const int c = Raw();
    if (c == EOF || (c & 0xC0) != 0x80) {
      if (c != EOF) PushBack(c);
      break;
    }
    bytes += static_cast<char>(c);
  }
  const std::size_t length = utils::CharacterLength(bytes);
  if (length <= 1) {
    // The continuation bytes read after a bad lead are dropped with it.
    return Invalid();
  }
  // Up to four bytes were gathered before the character's length was known; those beyond it go
  // back to be read as the next character.
  for (std::size_t i = bytes.size(); i > length; --i) PushBack(static_cast<unsigned char>(bytes[i - 1]));
  Emit(std::string_view(bytes).substr(0, length), length);
}

void GuardedJsonText::InText(int c) {
  if (c == '"') {
    in_text_ = false;
    // Copied before the quote is handed out, so the marks are ready when the parser completes the
    // text. The separate copy also survives the iterator's read-ahead, since a following opening
    // quote clears only marks_.
    last_marks_ = marks_;
    out_ += '"';
  } else if (c == '\\') {
    Escape();
  } else if (c < 0x20) {
    Invalid();
  } else if (c < 0x80) {
    const char byte = static_cast<char>(c);
    Emit(std::string_view(&byte, 1), 1);
  } else {
    Multibyte(c);
  }
}

int GuardedJsonText::Next() {
  // A loop, because one step inside a text may yield no output, as when the limit has been passed.
  while (out_at_ >= out_.size()) {
    out_.clear();
    out_at_ = 0;
    if (cut_) return EOF;
    const int c = Raw();
    if (c == EOF) return EOF;
    if (in_text_) {
      InText(c);
      continue;
    }
    if (c == '"') {
      in_text_ = true;
      decoded_ = 0;
      word_ = 0;
      marks_ = TextMarks{};
    } else if (IsStructural(c)) {
      word_ = 0;
    } else if (++word_ > kLongestWord) {
      cut_ = true;
      return EOF;
    }
    out_ += static_cast<char>(c);
  }
  // The cast keeps a byte such as 0xFF from being taken for EOF.
  return static_cast<unsigned char>(out_[out_at_++]);
}

}  // namespace zelvo::workspace
