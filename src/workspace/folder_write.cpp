#include "workspace/folder_write.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "utils/clean_path.hpp"
#include "utils/files.hpp"

namespace zelvo::workspace {
namespace {

Error PathError(std::string_view operation, const std::string& path, int error_number) {
  return Errorf("{} {}: {}", operation, path, utils::SystemReason(error_number));
}

// Walks the folders of `relative` below `root`, creating the missing ones
// and refusing links; returns the folder that holds the file.
Result<std::string> EnsureRealFolders(const std::string& root, std::string_view relative) {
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
      if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return Fail(PathError("mkdir", folder, errno));
      continue;
    }
    if (S_ISLNK(info.st_mode)) {
      return Fail(Errorf("caminho passa por um link simbólico, nada foi gravado: {}", folder));
    }
    if (!S_ISDIR(info.st_mode)) return Fail(Errorf("caminho não é uma pasta: {}", folder));
  }
}

Result<void> WriteAll(int fd, std::string_view content, const std::string& path) {
  std::size_t written = 0;
  while (written < content.size()) {
    ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(PathError("write", path, errno));
    }
    written += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Result<void> writeFileInFolder(const std::string& root, std::string_view relative, std::string_view content) {
  const std::string folder = ZELVO_TRY(EnsureRealFolders(root, relative));
  const std::string target = utils::JoinPath(root, relative);

  std::string temporary = utils::JoinPath(folder, "." + utils::BaseName(target) + ".zelvo-tmp-XXXXXX");
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return Fail(PathError("open", temporary, errno));
  auto written = WriteAll(fd, content, temporary);
  if (written && ::fchmod(fd, 0644) != 0) written = Fail(PathError("chmod", temporary, errno));
  if (written && ::fsync(fd) != 0) written = Fail(PathError("sync", temporary, errno));
  if (::close(fd) != 0 && written) written = Fail(PathError("close", temporary, errno));
  // rename replaces a link standing at the target instead of following it.
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
    written = Fail(PathError("rename", target, errno));
  }
  if (!written) ::unlink(temporary.c_str());
  return written;
}

}  // namespace zelvo::workspace
