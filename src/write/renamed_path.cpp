/*
 * Builds a sibling name from a counter and raises the counter until the name is free on disk.
 */
#include "write/renamed_path.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "utils/clean_path.hpp"

namespace zelvo::write {
namespace {

bool Occupied(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string RenamedName(std::string_view name, int counter) {
  std::string_view stem = name;
  std::string_view extension;
  // "a.tar.gz" with counter 1 becomes "a.tar.zelvo-new-1.gz", and ".env" becomes
  // ".env.zelvo-new-1".
  if (auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  return fmt::format("{}.zelvo-new-{}{}", stem, counter, extension);
}

std::string NextRenamedPath(const std::string& path) {
  const std::string folder = utils::DirName(path);
  const std::string name = utils::BaseName(path);
  // The name is not reserved: two calls with nothing created between them give the same answer.
  for (int counter = 1;; ++counter) {
    std::string candidate = utils::JoinPath(folder, RenamedName(name, counter));
    if (!Occupied(candidate)) return candidate;
  }
}

}  // namespace zelvo::write
