/*
 * Expands the given path and checks it with stat, which follows links, so a symbolic link to a
 * folder is accepted as the workspace's root.
 */
#include "workspace/folder.hpp"

#include <sys/stat.h>

#include "utils/paths.hpp"

namespace zelvo::workspace {

Result<std::string> WorkspaceFolder(const std::string& root) {
  std::string folder = ZELVO_TRY(utils::ExpandPath(root));
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return Fail(Errorf("pasta do Workspace não encontrada: {}", folder));
  if (!S_ISDIR(info.st_mode)) return Fail(Errorf("caminho do Workspace não é uma pasta: {}", folder));
  return folder;
}

}  // namespace zelvo::workspace
