#include "workspace/folder_write.hpp"

#include <cerrno>
#include <sys/stat.h>

#include <fmt/format.h>

#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/user_file_identity.hpp"

namespace zelvo::workspace {
namespace {

Error PathError(std::string_view operation, const std::string& path, int error_number) {
  return Errorf("{} {}: {}", operation, path, utils::SystemReason(error_number));
}

// Walks the folders of `relative` below `root`, refusing links, creating
// the missing ones when asked; returns the folder that holds the file.
Result<std::string> RealFolders(const std::string& root, std::string_view relative, bool create) {
  std::string folder = root;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = relative.find('/', start);
    if (slash == std::string_view::npos) return folder;
    folder += "/";
    folder += relative.substr(start, slash - start);
    start = slash + 1;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
      if (errno != ENOENT) return Fail(PathError("stat", folder, errno));
      if (!create) return folder;
      if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return Fail(PathError("mkdir", folder, errno));
      continue;
    }
    if (S_ISLNK(info.st_mode)) {
      return Fail(Errorf("caminho passa por um link simbólico, nada foi gravado: {}", folder));
    }
    if (!S_ISDIR(info.st_mode)) return Fail(Errorf("caminho não é uma pasta: {}", folder));
  }
}

}  // namespace

Result<void> CheckFoldersInFolder(const std::string& root, std::string_view relative) {
  ZELVO_TRY(RealFolders(root, relative, false));
  return {};
}

Result<std::string> RealFolderFor(const std::string& root, std::string_view relative) {
  utils::AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  return RealFolders(root, relative, true);
}

Result<void> WriteFileInFolder(const std::string& root, std::string_view relative, std::string_view content) {
  ZELVO_TRY(RealFolderFor(root, relative));
  // The one safe write: a short temporary name beside the target, renamed
  // over it (a link standing at the target is replaced, never followed),
  // written as the invoking user.
  return utils::WriteFileText(utils::JoinPath(root, relative), content, 0644);
}

}  // namespace zelvo::workspace
