/*
 * Finds where each JSON value begins and ends by scanning characters, and returns slices of the
 * text without building a tree. Both functions drive one Scanner the same way: At skips blanks and
 * peeks at the punctuation, Skip passes it, and Value returns the next value and moves beyond it.
 * The slices point into the caller's text, which must outlive them.
 */
#include "cloud_agents/raw_json.hpp"

#include <cstring>

#include "utils/json.hpp"

namespace zelvo::cloud_agents {
namespace {

// Walks a text already known to be valid JSON.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // strchr also finds the terminating NUL of its list, so a NUL in the text needs its own test or
  // it would pass as a blank.
  void SkipBlanks() {
    while (pos_ < text_.size() && std::strchr(" \t\r\n", text_[pos_]) != nullptr && text_[pos_] != '\0') ++pos_;
  }
  bool At(char c) {
    SkipBlanks();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  void Skip() { ++pos_; }

  // The value starting at the current position, which it passes.
  std::string_view Value() {
    SkipBlanks();
    const std::size_t begin = pos_;
    if (pos_ >= text_.size()) return {};
    const char first = text_[pos_];
    if (first == '"') {
      PassString();
    } else if (first == '{' || first == '[') {
      PassNested();
    } else {
      while (pos_ < text_.size() && std::strchr(",]} \t\r\n", text_[pos_]) == nullptr) ++pos_;
    }
    return text_.substr(begin, pos_ - begin);
  }

 private:
  void PassString() {
    for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
      if (text_[pos_] == '\\') ++pos_;
    }
    ++pos_;
  }
  void PassNested() {
    int depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // Strings are passed whole so that brackets inside them do not count: in {"a":"}"} only the
      // last brace brings the depth back to 0.
      if (c == '"') {
        PassString();
        continue;
      }
      ++pos_;
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Whether the written key (with its quotes) names `key`; escapes decoded.
bool KeyIs(std::string_view written, std::string_view key) {
  if (written.find('\\') == std::string_view::npos) {
    return written.size() == key.size() + 2 && written.substr(1, key.size()) == key;
  }
  auto decoded = utils::ParseJSON(written);
  return decoded && decoded->is_string() && decoded->get_ref<const std::string&>() == key;
}

}  // namespace

std::optional<std::string_view> RawMember(std::string_view object, std::string_view key) {
  Scanner scan(object);
  if (!scan.At('{')) return std::nullopt;
  scan.Skip();
  std::optional<std::string_view> found;
  while (!scan.At('}')) {
    const std::string_view name = scan.Value();
    if (name.empty()) break;
    if (!scan.At(':')) break;
    scan.Skip();
    const std::string_view value = scan.Value();
    if (KeyIs(name, key)) found = value;
    if (scan.At(',')) scan.Skip();
  }
  return found;
}

std::vector<std::string_view> RawElements(std::string_view list) {
  Scanner scan(list);
  std::vector<std::string_view> elements;
  if (!scan.At('[')) return elements;
  scan.Skip();
  while (!scan.At(']')) {
    const std::string_view element = scan.Value();
    if (element.empty()) break;
    elements.push_back(element);
    if (scan.At(',')) scan.Skip();
  }
  return elements;
}

}  // namespace zelvo::cloud_agents
