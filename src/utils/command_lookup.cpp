/*
 * Turns a command name into the path of a runnable file. A name with a slash is tested as given;
 * another is joined to the absolute folders of SearchPath in turn, and the first candidate to pass
 * IsExecutableFile wins.
 */
#include "utils/command_lookup.hpp"

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/clean_path.hpp"
#include "utils/process_environment.hpp"

namespace zelvo::utils {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // POSIX lets access grant X_OK to a privileged user even when no execute bit is set, so the mode
  // bits are checked as well.
  return ::access(path.c_str(), X_OK) == 0 && (info.st_mode & 0111) != 0;
}

}  // namespace

std::optional<std::string> ResolveCommand(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (IsExecutableFile(name)) return name;
    return std::nullopt;
  }
  const std::string search = SearchPath();
  std::string_view folders = search;
  // The views point into search, which must outlive the loop. "/usr/bin::bin" splits into
  // "/usr/bin", "" and "bin", and only the first is tried.
  while (!folders.empty()) {
    std::size_t colon = folders.find(':');
    std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (!folder.starts_with('/')) continue;
    std::string candidate = JoinPath(folder, name);
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

bool CommandExists(const std::string& name) { return ResolveCommand(name).has_value(); }

}  // namespace zelvo::utils
