#include "workspace/local_scan.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "utils/files.hpp"
#include "utils/printable_text.hpp"
#include "utils/process.hpp"
#include "workspace/sync_rules.hpp"

namespace zelvo::workspace {
namespace {

enum class EntryKind { File, Folder, Link, Other };

struct Candidate {
  std::string relative;
  bool link = false;
};

EntryKind KindOf(const std::string& path, unsigned char type) {
  if (type == DT_REG) return EntryKind::File;
  if (type == DT_DIR) return EntryKind::Folder;
  if (type == DT_LNK) return EntryKind::Link;
  if (type != DT_UNKNOWN) return EntryKind::Other;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return EntryKind::Other;
  if (S_ISREG(info.st_mode)) return EntryKind::File;
  if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
  return S_ISLNK(info.st_mode) ? EntryKind::Link : EntryKind::Other;
}

bool Vanished(int error_number) { return error_number == ENOENT || error_number == ENOTDIR; }

// Lists one folder: its files and links go to `found`, its sub-folders to
// `pending`. A folder that vanished since it was listed is passed over.
Result<void> ListFolder(const std::string& root, const std::string& relative, std::vector<Candidate>& found,
                        std::vector<std::string>& pending) {
  const std::string folder = relative.empty() ? root : root + "/" + relative;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    if (!relative.empty() && Vanished(errno)) return {};
    return Fail(Errorf("não foi possível listar {}: {}", folder, utils::SystemReason(errno)));
  }
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return Fail(Errorf("não foi possível listar {}: {}", folder, utils::SystemReason(errno)));
      return {};
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string child = relative.empty() ? std::string(name) : relative + "/" + std::string(name);
    switch (KindOf(root + "/" + child, entry->d_type)) {
      case EntryKind::Folder:
        if (!IsIgnoredDir(name) && !IsConflictDir(child)) pending.push_back(std::move(child));
        break;
      case EntryKind::File:
        if (!ShouldSkipFile(name)) found.push_back({std::move(child), false});
        break;
      case EntryKind::Link:
        // Reported, never followed: a link to a private key must not reach
        // the workspace, and a link to a folder would leave the vault.
        if (!ShouldSkipFile(name) && !IsIgnoredDir(name)) found.push_back({std::move(child), true});
        break;
      case EntryKind::Other:
        break;
    }
  }
}

// Every candidate below `root`, one folder open at a time whatever the depth.
Result<std::vector<Candidate>> CollectFiles(const Context& ctx, const std::string& root) {
  std::vector<Candidate> found;
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    if (ctx.Cancelled()) return Fail(utils::ErrCancelled);
    const std::string relative = std::move(pending.back());
    pending.pop_back();
    ZELVO_TRY(ListFolder(root, relative, found, pending));
  }
  std::sort(found.begin(), found.end(),
            [](const Candidate& a, const Candidate& b) { return a.relative < b.relative; });
  return found;
}

// The names other local files clean to, when they are not their own: such
// a name and the file that bears it could not be told apart by a pull.
std::map<std::string, int> CleanedElsewhere(const std::vector<Candidate>& files) {
  std::map<std::string, int> cleaned;
  for (const auto& file : files) {
    if (file.link || !utils::IsValidUTF8(file.relative)) continue;
    const std::string clean = CleanRelativePath(file.relative);
    if (!clean.empty() && clean != file.relative) ++cleaned[clean];
  }
  return cleaned;
}

LocalSkip SkipOf(const Candidate& file, const std::map<std::string, int>& cleaned_elsewhere) {
  if (!utils::IsValidUTF8(file.relative)) return LocalSkip::kInvalidName;
  if (file.link) return LocalSkip::kSymbolicLink;
  if (!UnsendableNameReason(file.relative).empty()) return LocalSkip::kUnsendableName;
  if (cleaned_elsewhere.contains(file.relative)) return LocalSkip::kNameClash;
  return LocalSkip::kNone;
}

enum class ReadOutcome { Read, TooLarge, Gone, Link };

// Reads the file into `buffer` (kMaxFileSize + 1 bytes, reused from file to
// file). The size is checked before any byte is read, so a huge or sparse
// file costs nothing; one byte more than allowed tells a file that grew
// since.
Result<ReadOutcome> ReadCandidate(const std::string& path, char* buffer, std::size_t& used) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) {
    if (Vanished(errno)) return ReadOutcome::Gone;
    if (errno == ELOOP) return ReadOutcome::Link;  // replaced by a link since the listing
    return Fail(Errorf("não foi possível ler {}: {}", path, utils::SystemReason(errno)));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Fail(Errorf("não foi possível ler {}: {}", path, utils::SystemReason(errno)));
  if (!S_ISREG(info.st_mode)) return ReadOutcome::Gone;
  if (static_cast<std::size_t>(info.st_size) > kMaxFileSize) return ReadOutcome::TooLarge;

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

Result<void> ScanLocalFiles(const Context& ctx, const std::string& root, const LocalFileVisitor& visit) {
  const std::vector<Candidate> files = ZELVO_TRY(CollectFiles(ctx, root));
  const std::map<std::string, int> cleaned_elsewhere = CleanedElsewhere(files);

  auto buffer = std::make_unique_for_overwrite<char[]>(kMaxFileSize + 1);
  for (const auto& candidate : files) {
    if (ctx.Cancelled()) return Fail(utils::ErrCancelled);
    LocalFile file;
    file.absolute_path = root + "/" + candidate.relative;
    file.relative_path = candidate.relative;
    file.skip = SkipOf(candidate, cleaned_elsewhere);
    if (file.skip != LocalSkip::kNone) {
      ZELVO_TRY(visit(file));
      continue;
    }
    std::size_t used = 0;
    const ReadOutcome outcome = ZELVO_TRY(ReadCandidate(file.absolute_path, buffer.get(), used));
    if (outcome == ReadOutcome::Link) {
      file.skip = LocalSkip::kSymbolicLink;
      ZELVO_TRY(visit(file));
      continue;
    }
    const std::string_view content(buffer.get(), used);
    if (outcome != ReadOutcome::Read || IsBinary(content)) continue;
    file.content = content;
    file.hash = ChecksumBytes(content);
    ZELVO_TRY(visit(file));
  }
  return {};
}

}  // namespace zelvo::workspace
