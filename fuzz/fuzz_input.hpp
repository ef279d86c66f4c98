// Helpers shared by the fuzz targets: the input as text, cut into parts, and
// a property check that aborts (so libFuzzer records the input) with a
// message naming the property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at every NUL byte into at most `count` parts (the last one
// keeps the rest, NULs included); missing parts are empty.
inline std::vector<std::string_view> SplitInput(std::string_view input, size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    size_t cut = input.find('\0');
    if (cut == std::string_view::npos) break;
    parts.push_back(input.substr(0, cut));
    input.remove_prefix(cut + 1);
  }
  parts.push_back(input);
  parts.resize(count);
  return parts;
}

[[noreturn]] inline void PropertyBroken(const char* property, std::string_view detail) {
  std::fprintf(stderr, "property broken: %s\n%.*s\n", property, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void Require(bool holds, const char* property, std::string_view detail = {}) {
  if (!holds) PropertyBroken(property, detail);
}

}  // namespace zelvo::fuzz
