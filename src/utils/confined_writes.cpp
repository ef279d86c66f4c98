/*
 * Keeps a per-thread stack of confined folders, filled and emptied by ConfineWrites, and checks
 * paths below them for links one component at a time. Paths and roots are made absolute first so
 * that they can be compared as text.
 */
#include "utils/confined_writes.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "utils/clean_path.hpp"
#include "utils/paths.hpp"

namespace zelvo::utils {
namespace {

thread_local std::vector<std::string> confined_roots;

bool Below(const std::string& path, const std::string& root) {
  if (root == "/") return path.size() > 1 && path.starts_with('/');
  // The slash test keeps siblings out: "/a/project/x" starts with the root "/a/proj", but has "e"
  // at index 7.
  return path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/';
}

std::string Absolute(const std::string& path) {
  auto absolute = AbsolutePath(path);
  return absolute ? *absolute : CleanPath(path);
}

// The deepest confined folder holding `path`; empty when none does.
std::string RootOf(const std::string& absolute) {
  std::string deepest;
  for (const std::string& root : confined_roots) {
    if (Below(absolute, root) && root.size() > deepest.size()) deepest = root;
  }
  return deepest;
}

}  // namespace

ConfineWrites::ConfineWrites(const std::string& root) { confined_roots.push_back(Absolute(root)); }

// Removes the newest root, so scopes must end in reverse order of creation and on the thread that
// made them, as local variables do.
ConfineWrites::~ConfineWrites() { confined_roots.pop_back(); }

bool IsConfined(const std::string& path) { return !RootOf(Absolute(path)).empty(); }

Result<void> RefuseLinks(const std::string& path) {
  const std::string absolute = Absolute(path);
  const std::string root = RootOf(absolute);
  if (root.empty()) return {};
  // Starts past the root and its slash, leaving the root itself unchecked: for "/p" and "/p/a/b"
  // it starts at 3 and tests "/p/a", then "/p/a/b".
  std::size_t at = root == "/" ? 1 : root.size() + 1;
  while (at <= absolute.size()) {
    std::size_t end = absolute.find('/', at);
    if (end == std::string::npos) end = absolute.size();
    const std::string component = absolute.substr(0, end);
    struct stat info {};
    // lstat describes the link itself; stat would follow it and the link test below would never
    // match.
    if (::lstat(component.c_str(), &info) != 0) return {};
    if (S_ISLNK(info.st_mode)) {
      return Fail(Errorf("{} é um link simbólico: o Zelvo não grava através de links dentro do projeto ou do Vault; "
                         "remova o link e rode de novo",
                         component));
    }
    at = end + 1;
  }
  return {};
}

int NoFollowFlag(const std::string& path) { return IsConfined(path) ? O_NOFOLLOW : 0; }

}  // namespace zelvo::utils
