/*
 * Does the disk work of replacing managed paths: classifying them, copying files or whole folders,
 * and swapping a file for a folder or the reverse. New content is first completed under a
 * temporary name beside its target and then renamed, so the rename stays within one folder. The
 * public operations that change a path themselves refuse links and take on the invoking user
 * before they touch it, and the helpers rely on that having been done. Failures travel back as
 * Results carrying the operation, the path and the system's reason.
 */
#include "write/managed_fs.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "utils/clean_path.hpp"
#include "utils/confined_writes.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "utils/user_file_identity.hpp"

namespace zelvo::write::managed_fs {
namespace {

constexpr mode_t kDirMode = 0755;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kPrivateDirMode = 0700;

Error PathError(std::string_view operation, const std::string& path, int error_number) {
  return Errorf("{} {}: {}", operation, path, utils::SystemReason(error_number));
}

// Owns one descriptor and closes it on every return path; copying is disabled because two owners
// would close the same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now so that a failing close is reported.
  int Close() {
    int result = ::close(fd_);
    // Marks the descriptor as gone, so the destructor does not close a number the system may have
    // handed out again.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Writes the whole content even when the system takes only part of it: if 6 of 10 bytes are
// accepted, the next round sends the remaining 4. An interrupted call is repeated with nothing
// removed.
Result<void> WriteAll(int fd, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(PathError("write", path, errno));
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// A unique name beside `path` for a step that must not touch `path` yet.
std::string SiblingTemplate(const std::string& path) {
  return utils::TemporaryTemplateBeside(path);
}

Result<void> CopyContent(int source, int destination, const std::string& from, const std::string& to) {
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(source, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(PathError("read", from, errno));
    }
    if (n == 0) return {};
    ZELVO_TRY(WriteAll(destination, std::string_view(buffer, static_cast<std::size_t>(n)), to));
  }
}

// The copy keeps the source's mode: a private file stays private. It is
// written beside its place and renamed there, so that a copy cut short (a
// killed run) never stands where a whole backup is expected.
Result<void> CopyFile(const std::string& from, const std::string& to) {
  FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) return Fail(PathError("open", from, errno));
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return Fail(PathError("stat", from, errno));
  // Only the permission bits are kept: a source with mode 04755 gives a copy with 0755, without
  // the set-user-ID bit.
  const mode_t mode = info.st_mode & 0777;
  // Private (mkstemp's 0600) until the mode is set, so the copy is never
  // more open than its source.
  std::string temporary = SiblingTemplate(to);
  FileDescriptor destination(::mkostemp(temporary.data(), O_CLOEXEC));
  if (destination.get() < 0) return Fail(PathError("open", temporary, errno));
  // Holds the first failure. Each later step runs only while this is still a success, and no step
  // returns early, so the cleanup at the end is reached whatever went wrong.
  Result<void> copied;
  // Set through the descriptor, so the umask does not alter it. A read-only mode such as 0400 does
  // not stop the writes that follow, since the file is already open for writing.
  if (::fchmod(destination.get(), mode) != 0) copied = Fail(PathError("chmod", temporary, errno));
  if (copied) copied = CopyContent(source.get(), destination.get(), from, temporary);
  if (copied && ::fsync(destination.get()) != 0) copied = Fail(PathError("sync", temporary, errno));
  // The close comes first in the condition, so it happens after a failure too, but its own error
  // is reported only when nothing failed earlier.
  if (destination.Close() != 0 && copied) copied = Fail(PathError("close", temporary, errno));
  if (copied && ::rename(temporary.c_str(), to.c_str()) != 0) copied = Fail(PathError("rename", to, errno));
  if (!copied) ::unlink(temporary.c_str());
  return copied;
}

// Recreates the link with the same target text, without looking at what it points to, so a
// dangling link is copied as well. An existing entry at the destination makes it fail.
Result<void> CopyLink(const std::string& from, const std::string& to) {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink(from.c_str(), buffer, sizeof buffer - 1);
  if (n < 0) return Fail(PathError("readlink", from, errno));
  // readlink adds no terminating zero, so the length has to come from its return value.
  std::string target(buffer, static_cast<std::size_t>(n));
  if (::symlink(target.c_str(), to.c_str()) != 0) return Fail(PathError("symlink", to, errno));
  return {};
}

Result<std::vector<std::string>> ListFolder(const std::string& path) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return Fail(PathError("open", path, errno));
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure; clearing errno first is what lets the
  // check after the loop tell them apart.
  errno = 0;
  while (dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Kept before closedir, which may change errno.
  int saved = errno;
  ::closedir(folder);
  if (saved != 0) return Fail(PathError("readdir", path, saved));
  // The system lists entries in no fixed order; sorting makes copies proceed, and fail, in a
  // repeatable one.
  std::sort(names.begin(), names.end());
  return names;
}

// Folder contents are copied without following links, so a link to a large
// or looping tree is kept as a link.
Result<void> CopyFolderContents(const std::string& from, const std::string& to) {
  auto names = ZELVO_TRY(ListFolder(from));
  for (const std::string& name : names) {
    const std::string source = utils::JoinPath(from, name);
    const std::string destination = utils::JoinPath(to, name);
    struct stat info {};
    // lstat describes the link itself; with stat, a link to a folder would be entered and a loop
    // could recurse without end.
    if (::lstat(source.c_str(), &info) != 0) return Fail(PathError("lstat", source, errno));
    if (S_ISDIR(info.st_mode)) {
      if (::mkdir(destination.c_str(), kDirMode) != 0) return Fail(PathError("mkdir", destination, errno));
      ZELVO_TRY(CopyFolderContents(source, destination));
    } else if (S_ISREG(info.st_mode)) {
      ZELVO_TRY(CopyFile(source, destination));
    } else if (S_ISLNK(info.st_mode)) {
      ZELVO_TRY(CopyLink(source, destination));
    }
  }
  return {};
}

// Links inside the tree are removed as links, not followed, and a path that is already missing
// counts as success.
Result<void> RemoveTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return Fail(Errorf("remove {}: {}", path, error.message()));
  return {};
}

}  // namespace

// Follows links, so a link to a folder is a Directory. Whatever stat cannot reach, a dangling link
// included, is Absent.
PathKind KindOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return PathKind::Absent;
  if (S_ISREG(info.st_mode)) return PathKind::File;
  if (S_ISDIR(info.st_mode)) return PathKind::Directory;
  return PathKind::Other;
}

// Compares text only, so both paths must already be in the same cleaned form. A folder is within
// itself.
bool IsWithin(std::string_view path, std::string_view folder) {
  if (path == folder) return true;
  if (folder == "/") return path.starts_with('/');
  // The slash check keeps siblings apart: "/a/b" is within "/a", but "/ab" is not.
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

Result<void> WriteNewFile(const std::string& path, std::string_view content) {
  return utils::WriteFileText(path, content, kFileMode);
}

Result<void> MakePrivateDir(const std::string& path) {
  ZELVO_TRY(utils::EnsureDir(utils::DirName(path)));
  ZELVO_TRY(utils::RefuseLinks(path));
  utils::AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  // An existing entry is accepted here; the open below then fails unless it is a real folder.
  if (::mkdir(path.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) return Fail(PathError("mkdir", path, errno));
  FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  if (folder.get() < 0) return Fail(PathError("open", path, errno));
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) return Fail(PathError("stat", path, errno));
  // Covers a folder that existed with another mode and one whose mode the umask reduced. Working
  // on the descriptor changes the very folder that was opened, even if the name is moved
  // meanwhile.
  if ((info.st_mode & 07777) != kPrivateDirMode && ::fchmod(folder.get(), kPrivateDirMode) != 0) {
    return Fail(PathError("chmod", path, errno));
  }
  return {};
}

Result<void> CopyTree(const std::string& from, const std::string& to) {
  ZELVO_TRY(utils::EnsureDir(utils::DirName(to)));
  ZELVO_TRY(utils::RefuseLinks(to));
  // Read as the user too: a backup never copies what they could not read.
  utils::AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  switch (KindOf(from)) {
    case PathKind::File:
      return CopyFile(from, to);
    case PathKind::Directory: {
      auto source = ZELVO_TRY(utils::AbsolutePath(from));
      auto destination = ZELVO_TRY(utils::AbsolutePath(to));
      // Copying "/p" to "/p/backup" would create the destination first, then find it in the
      // listing and copy it into itself.
      if (IsWithin(destination, source)) {
        return Fail(Errorf("não é possível copiar {} para dentro dela mesma ({})", from, to));
      }
      // Fails when the destination exists, so a folder copy is never merged into older content.
      if (::mkdir(to.c_str(), kDirMode) != 0) return Fail(PathError("mkdir", to, errno));
      return CopyFolderContents(from, to);
    }
    case PathKind::Absent:
      return Fail(PathError("stat", from, ENOENT));
    case PathKind::Other:
      break;
  }
  return Fail(Errorf("não é possível copiar {}: não é um arquivo comum nem uma pasta", from));
}

Result<void> ReplaceDirectoryWithFile(const std::string& path, std::string_view content) {
  ZELVO_TRY(utils::RefuseLinks(path));
  utils::AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  std::string temporary = SiblingTemplate(path);
  FileDescriptor file(::mkstemp(temporary.data()));
  if (file.get() < 0) return Fail(PathError("open", temporary, errno));
  auto written = WriteAll(file.get(), content, temporary);
  if (written && ::fchmod(file.get(), kFileMode) != 0) written = Fail(PathError("chmod", temporary, errno));
  if (written && ::fsync(file.get()) != 0) written = Fail(PathError("sync", temporary, errno));
  if (file.Close() != 0 && written) written = Fail(PathError("close", temporary, errno));
  // The folder goes only after the new content is written, synced and closed, so a full disk is
  // noticed while the old folder still stands. It must go before the rename, which cannot put a
  // file over a folder.
  if (written) written = RemoveTree(path);
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) written = Fail(PathError("rename", path, errno));
  if (!written) ::unlink(temporary.c_str());
  return written;
}

Result<void> ReplaceFileWithDirectory(const std::string& path) {
  ZELVO_TRY(utils::RefuseLinks(path));
  utils::AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  std::string aside = SiblingTemplate(path);
  // Reserves a unique name by creating an empty file, which the rename below then replaces with
  // the original.
  FileDescriptor placeholder(::mkstemp(aside.data()));
  if (placeholder.get() < 0) return Fail(PathError("open", aside, errno));
  placeholder.Close();
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    int saved = errno;
    ::unlink(aside.c_str());
    return Fail(PathError("rename", path, saved));
  }
  // The original waits under the other name until the folder exists; if mkdir fails, it is renamed
  // back, and errno is saved first because that rename may overwrite it.
  if (::mkdir(path.c_str(), kDirMode) != 0) {
    int saved = errno;
    ::rename(aside.c_str(), path.c_str());
    return Fail(PathError("mkdir", path, saved));
  }
  // A failure here is reported although the new folder is already in place; the old file then
  // remains under its temporary name.
  if (::unlink(aside.c_str()) != 0) return Fail(PathError("remove", aside, errno));
  return {};
}

}  // namespace zelvo::write::managed_fs
