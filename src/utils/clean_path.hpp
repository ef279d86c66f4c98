// Lexical path cleaning: collapse separators, drop ".", resolve ".." against
// what precedes it, drop the trailing separator; "" becomes "." and "/.."
// becomes "/". std::filesystem's lexically_normal follows other rules.
#pragma once

#include <string>
#include <string_view>

namespace zelvo::utils {

std::string CleanPath(std::string_view path);

// Joins elements with "/" and cleans the result; empty elements are skipped.
std::string JoinPath(std::string_view first, std::string_view second);

// The path of `target` relative to `base`, both cleaned absolute paths;
// ".." elements climb out of `base` as needed.
std::string RelativePath(std::string_view base, std::string_view target);

// The last element of a cleaned path, and everything before it.
std::string BaseName(std::string_view path);
std::string DirName(std::string_view path);

}  // namespace zelvo::utils
