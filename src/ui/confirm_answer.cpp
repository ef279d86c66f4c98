/*
 * Reduces a typed answer to a trimmed, lower-case word and looks it up in two short lists of
 * Portuguese and English answers.
 */
#include "ui/confirm_answer.hpp"

#include <array>
#include <string>

#include "ui/trim.hpp"

namespace zelvo::ui {
namespace {

// ASCII lower case plus the one accented capital a yes/no answer can hold.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // "Ã" is the bytes C3 83 and "ã" is C3 A3, so the swap keeps the length: "NÃO" leaves the loop
  // above as "nÃo" and becomes "não" here. The search ends because the replacement doesn't contain
  // the pair being sought.
  for (std::size_t at; (at = lower.find("\xc3\x83")) != std::string::npos;) lower.replace(at, 2, "\xc3\xa3");
  return lower;
}

}  // namespace

std::optional<bool> ParseConfirmAnswer(std::string_view answer, bool default_value) {
  std::string word = Lower(TrimSpace(answer));
  if (word.empty()) return default_value;
  constexpr std::array<std::string_view, 4> kYes = {"s", "sim", "y", "yes"};
  constexpr std::array<std::string_view, 4> kNo = {"n", "não", "nao", "no"};
  for (auto yes : kYes) {
    if (word == yes) return true;
  }
  for (auto no : kNo) {
    if (word == no) return false;
  }
  return std::nullopt;
}

}  // namespace zelvo::ui
