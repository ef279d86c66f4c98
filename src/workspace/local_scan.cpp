#include "workspace/local_scan.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cloud/text.hpp"
#include "utils/files.hpp"
#include "utils/process.hpp"
#include "workspace/sync_rules.hpp"

namespace zelvo::workspace {
namespace {

enum class EntryKind { File, Folder, Other };

// What a folder entry is, links to files counting as files and links to
// folders as neither (they are not followed).
EntryKind KindOf(const std::string& path, unsigned char type) {
  if (type == DT_REG) return EntryKind::File;
  if (type == DT_DIR) return EntryKind::Folder;
  struct stat info {};
  if (type == DT_UNKNOWN) {
    if (::lstat(path.c_str(), &info) != 0) return EntryKind::Other;
    if (S_ISREG(info.st_mode)) return EntryKind::File;
    if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
    if (!S_ISLNK(info.st_mode)) return EntryKind::Other;
  } else if (type != DT_LNK) {
    return EntryKind::Other;
  }
  if (::stat(path.c_str(), &info) != 0) return EntryKind::Other;  // a dangling link
  return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

// The relative paths of the candidate files below `relative` (empty: the
// root itself).
Result<void> CollectFiles(const Context& ctx, const std::string& root, const std::string& relative,
                          std::vector<std::string>& files) {
  if (ctx.Cancelled()) return Fail(utils::ErrCancelled);
  const std::string folder = relative.empty() ? root : root + "/" + relative;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return Fail(Errorf("não foi possível listar {}: {}", folder, utils::SystemReason(errno)));
  std::vector<std::string> folders;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return Fail(Errorf("não foi possível listar {}: {}", folder, utils::SystemReason(errno)));
      break;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string child = relative.empty() ? std::string(name) : relative + "/" + std::string(name);
    switch (KindOf(root + "/" + child, entry->d_type)) {
      case EntryKind::Folder:
        if (!isIgnoredDir(name) && !isConflictDir(child)) folders.push_back(std::move(child));
        break;
      case EntryKind::File:
        if (!shouldSkipFile(name)) files.push_back(std::move(child));
        break;
      case EntryKind::Other:
        break;
    }
  }
  dir.reset();
  for (const auto& sub : folders) ZELVO_TRY(CollectFiles(ctx, root, sub, files));
  return {};
}

enum class ReadOutcome { Read, TooLarge, NotAFile };

// Reads the file into `buffer` (kMaxFileSize + 1 bytes, reused from file to
// file), stopping early when it is larger than the largest file considered.
Result<ReadOutcome> ReadCandidate(const std::string& path, char* buffer, std::size_t& used) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(Errorf("não foi possível ler {}: {}", path, utils::SystemReason(errno)));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Fail(Errorf("não foi possível ler {}: {}", path, utils::SystemReason(errno)));
  if (!S_ISREG(info.st_mode)) return ReadOutcome::NotAFile;
  if (static_cast<std::size_t>(info.st_size) > kMaxFileSize) return ReadOutcome::TooLarge;

  // One byte more than allowed tells a file that grew since fstat.
  used = 0;
  while (used < kMaxFileSize + 1) {
    ssize_t n = ::read(fd, buffer + used, kMaxFileSize + 1 - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(Errorf("não foi possível ler {}: {}", path, utils::SystemReason(errno)));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > kMaxFileSize) return ReadOutcome::TooLarge;
  return ReadOutcome::Read;
}

}  // namespace

Result<void> scanLocalFiles(const Context& ctx, const std::string& root, const LocalFileVisitor& visit) {
  std::vector<std::string> files;
  ZELVO_TRY(CollectFiles(ctx, root, "", files));
  std::sort(files.begin(), files.end());

  auto buffer = std::make_unique_for_overwrite<char[]>(kMaxFileSize + 1);
  for (auto& relative : files) {
    if (ctx.Cancelled()) return Fail(utils::ErrCancelled);
    localFile file;
    file.absolute_path = root + "/" + relative;
    file.relative_path = std::move(relative);
    if (cloud::ValidUTF8(file.relative_path) != file.relative_path) {
      file.valid_name = false;
      ZELVO_TRY(visit(file));
      continue;
    }
    std::size_t used = 0;
    ReadOutcome outcome = ZELVO_TRY(ReadCandidate(file.absolute_path, buffer.get(), used));
    const std::string_view content(buffer.get(), used);
    if (outcome != ReadOutcome::Read || isBinary(content)) continue;
    file.content = content;
    file.hash = checksumBytes(content);
    ZELVO_TRY(visit(file));
  }
  return {};
}

}  // namespace zelvo::workspace
