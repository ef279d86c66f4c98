// A JSON text read through a guard, so that one hostile text inside a large
// answer spoils only the record that holds it: the parser never sees bytes
// that would make it give up on the whole answer, nor a text longer than a
// record may hold.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <iterator>
#include <string>

namespace zelvo::workspace {

// What the guard changed in one JSON text (string) it passed on.
struct TextMarks {
  bool invalid = false;   // bad UTF-8, a lone surrogate, a raw control character or an unknown escape
  bool too_long = false;  // more than the limit once decoded: the rest was left out
};

// Reads a JSON document from `file` byte by byte. Inside texts, whatever
// the JSON grammar or UTF-8 refuses is replaced by "?" and whatever passes
// `max_text_bytes` (counted decoded) is left out; both are told by Marks()
// once the text's closing quote was read. Outside texts, a word longer than
// 4096 bytes (a number no record needs) ends the input early, which the
// parser reports as a broken answer.
class GuardedJsonText {
 public:
  GuardedJsonText(std::FILE* file, std::size_t max_text_bytes) : file_(file), max_text_bytes_(max_text_bytes) {}

  // The next byte for the parser, or EOF.
  int Next();
  // The marks of the text whose closing quote was read last.
  const TextMarks& Marks() const { return last_marks_; }
  // Whether the input was ended early because of an overlong word.
  bool Cut() const { return cut_; }

  // An input iterator over Next(), for nlohmann::json::sax_parse.
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    Iterator() = default;  // the end
    explicit Iterator(GuardedJsonText* text) : text_(text) { Advance(); }
    reference operator*() const { return current_; }
    Iterator& operator++() {
      Advance();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      Advance();
      return before;
    }
    bool operator==(const Iterator& other) const { return text_ == other.text_; }
    bool operator!=(const Iterator& other) const { return text_ != other.text_; }

   private:
    void Advance() {
      const int next = text_->Next();
      if (next == EOF) {
        text_ = nullptr;
      } else {
        current_ = static_cast<char>(next);
      }
    }
    GuardedJsonText* text_ = nullptr;
    char current_ = 0;
  };
  Iterator begin() { return Iterator(this); }
  Iterator end() { return Iterator(); }

 private:
  int Raw();
  void PushBack(int c) { pushed_back_.push_front(c); }
  void Emit(std::string_view bytes, std::size_t decoded);
  void Invalid();
  void InText(int c);
  void Escape();
  void Unicode();
  void Multibyte(int lead);
  bool ReadHex(std::string& digits, unsigned& value);

  std::FILE* file_;
  std::size_t max_text_bytes_;
  std::deque<int> pushed_back_;  // raw bytes read ahead and given back
  std::string out_;              // bytes ready for the parser
  std::size_t out_at_ = 0;
  bool in_text_ = false;
  std::size_t decoded_ = 0;  // decoded bytes of the current text
  std::size_t word_ = 0;     // length of the current word outside texts
  TextMarks marks_, last_marks_;
  bool cut_ = false;
};

}  // namespace zelvo::workspace
