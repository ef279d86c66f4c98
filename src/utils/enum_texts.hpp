// A fixed two-way table between the values of an enum and the texts the
// outside world sees for them (JSON, flags, files): one table per enum, so
// writing and reading can never disagree.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace zelvo::utils {

template <class E, std::size_t N>
struct EnumTexts {
  std::array<std::pair<E, std::string_view>, N> rows;

  // The value's text; every value of E has a row.
  constexpr std::string_view Text(E value) const {
    for (const auto& [row_value, text] : rows) {
      if (row_value == value) return text;
    }
    return {};
  }

  // The value whose text is exactly `text`, if any.
  constexpr std::optional<E> Find(std::string_view text) const {
    for (const auto& [value, row_text] : rows) {
      if (row_text == text) return value;
    }
    return std::nullopt;
  }
};

template <class E, std::size_t N>
EnumTexts(std::array<std::pair<E, std::string_view>, N>) -> EnumTexts<E, N>;

}  // namespace zelvo::utils
