/*
 * Chooses the relative name under which a replaced path is backed up: paths inside the project
 * keep their own layout, and the others go under "external/".
 */
#include "write/backup_location.hpp"

#include "utils/clean_path.hpp"

namespace zelvo::write {
namespace {

std::string SanitizeExternal(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string sanitized;
  for (char c : path) {
    // "/a:b/c/" becomes "ab/c", while "/" leaves nothing and becomes "root".
    if (c != ':') sanitized += c;
  }
  return sanitized.empty() ? "root" : sanitized;
}

bool StrictlyInside(const std::string& relative) {
  // The slash in "../" matters: "../x" is outside, but a file named "..x" is inside.
  return relative != "." && relative != ".." && !relative.starts_with("../") && !relative.starts_with('/');
}

}  // namespace

std::string BackupRelativePart(std::string_view project_dir, std::string_view absolute_path) {
  std::string relative = utils::RelativePath(project_dir, absolute_path);
  if (StrictlyInside(relative)) return relative;
  return "external/" + SanitizeExternal(absolute_path);
}

std::string BackupsRoot(std::string_view project_dir) { return utils::JoinPath(project_dir, ".zelvo/backups"); }

}  // namespace zelvo::write
