#include "utils/files.hpp"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "utils/clean_path.hpp"
#include "utils/confined_writes.hpp"
#include "utils/file_lock.hpp"
#include "utils/user_file_identity.hpp"

namespace zelvo::utils {
namespace {

Error PathError(const char* operation, const std::string& path, int error_number) {
  return Errorf("{} {}: {}", operation, path, SystemReason(error_number));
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

// Follows symbolic links to the file that really holds the content, so that a
// rename replaces the target and not the link.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    char buffer[PATH_MAX];
    ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) return current;
    std::string target(buffer, static_cast<std::size_t>(n));
    current = target.starts_with('/') ? CleanPath(target) : JoinPath(DirName(current), target);
  }
  return current;
}

// A replaced file keeps its owner and group where the writer may give them
// (root may; a user may keep a group they belong to). Otherwise the new file
// is the writer's, which is the user's own under sudo.
void KeepOwner(int fd, const struct stat& previous) {
  struct stat now {};
  if (::fstat(fd, &now) != 0 || (now.st_uid == previous.st_uid && now.st_gid == previous.st_gid)) return;
  if (::fchown(fd, previous.st_uid, previous.st_gid) == 0) return;
  (void)::fchown(fd, static_cast<uid_t>(-1), previous.st_gid);
}

// A descriptor closed with its owner.
class OwnedDescriptor {
 public:
  OwnedDescriptor() = default;
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  ~OwnedDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// A temporary file beside its target, kept open and locked until it has been
// placed (or removed): RemoveStaleTemporaries takes only the ones nobody
// holds, so it never removes a file another run is about to rename.
class HeldTemporary {
 public:
  HeldTemporary(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  const std::string& path() const { return path_; }
  int get() const { return fd_.get(); }
  // The file as written and synced, before anyone else could reach it.
  const struct stat& written() const { return written_; }

  Result<void> Sync() {
    if (::fsync(fd_.get()) != 0) return Fail(PathError("sync", path_, errno));
    if (::fstat(fd_.get(), &written_) != 0) return Fail(PathError("stat", path_, errno));
    return {};
  }

 private:
  std::string path_;
  OwnedDescriptor fd_;
  struct stat written_ {};
};

// Writes `content` whole to a new temporary file beside `target` and syncs
// it: the held file, or nothing left behind. `previous` is the file it will
// replace, whose owner it keeps.
Result<HeldTemporary> WriteTemporaryBeside(const std::string& target, std::string_view content, mode_t mode,
                                           const struct stat* previous) {
  std::string temporary = TemporaryTemplateBeside(target);
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Fail(PathError("open", temporary, errno));
  HeldTemporary held(temporary, fd);
  (void)::flock(fd, LOCK_EX | LOCK_NB);  // new and unnamed to anyone else: it cannot be taken
  auto written = WriteAll(fd, content, temporary);
  if (written && previous != nullptr) KeepOwner(fd, *previous);
  if (written && ::fchmod(fd, mode) != 0) written = Fail(PathError("chmod", temporary, errno));
  if (written) written = held.Sync();
  if (!written) {
    ::unlink(temporary.c_str());
    return Fail(written.error());
  }
  return held;
}

// Writes a temporary file beside `target` and renames it over: a reader (or
// the next run after a kill) finds the old content or the new one, never a
// part. The temporary file is removed when any step fails.
Result<void> ReplaceThroughTemporary(const std::string& target, std::string_view content, mode_t mode,
                                     const struct stat* previous) {
  const HeldTemporary temporary = ZELVO_TRY(WriteTemporaryBeside(target, content, mode, previous));
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.path().c_str());
    return Fail(PathError("rename", target, error));
  }
  return {};
}

// A file an update read or placed, kept open: a write that reaches it after
// its text was taken in (an appender opened it just before a rename) is
// still found there once another file has replaced it at the path.
struct KnownFile {
  OwnedDescriptor file;
  struct stat seen {};  // as it was when `text` was taken in
  std::string text;
};

bool SameInode(const struct stat& before, const struct stat& now) {
  return before.st_dev == now.st_dev && before.st_ino == now.st_ino;
}

bool SameFile(const struct stat& before, const struct stat& now) {
  return SameInode(before, now) && before.st_size == now.st_size && before.st_mtim.tv_sec == now.st_mtim.tv_sec &&
         before.st_mtim.tv_nsec == now.st_mtim.tv_nsec;
}

Result<std::string> ReadFrom(int fd, const std::string& path) {
  std::string text;
  char buffer[65536];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(PathError("read", path, errno));
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

// The file at `path` as it is now; nothing when there is none.
Result<std::optional<KnownFile>> ReadKnownFile(const std::string& path) {
  OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return std::optional<KnownFile>();
    if (errno == ELOOP) return Fail(Errorf("{} é um link simbólico: o Zelvo não grava através dele", path));
    return Fail(PathError("open", path, errno));
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return Fail(Errorf("{} não é um arquivo comum", path));
  }
  std::string text = ZELVO_TRY(ReadFrom(file.get(), path));
  return std::optional<KnownFile>(KnownFile{std::move(file), info, std::move(text)});
}

// What an update changes, and every file it read or placed, oldest first.
// Writes that reach those files are taken in in that order: a file that
// only grew adds what was appended to it; one written over whole is the new
// base, since its writer saw what was there.
struct UpdateBase {
  std::optional<std::string> text;  // nothing: no file
  std::vector<KnownFile> files;
  bool in_place = false;  // files.back() stands at the path; otherwise the path was free

  const KnownFile* InPlace() const { return in_place ? &files.back() : nullptr; }
  // Whether the base holds text the file in place lacks (a write taken in
  // from a replaced file): it must be written even when the change keeps it.
  bool Recovered() const { return in_place ? text != files.back().text : text.has_value(); }
};

// Takes in what was written to the first `count` known files since their
// text was taken in. True when that changed the base.
Result<bool> TakeInWrites(UpdateBase& base, std::size_t count, const std::string& path) {
  bool changed = false;
  for (std::size_t i = 0; i < count; ++i) {
    KnownFile& known = base.files[i];
    struct stat now {};
    if (::fstat(known.file.get(), &now) != 0) return Fail(PathError("stat", path, errno));
    if (SameFile(known.seen, now)) continue;
    std::string text = ZELVO_TRY(ReadFrom(known.file.get(), path));
    if (!text.starts_with(known.text)) {
      changed = changed || base.text != text;
      base.text = text;
    } else if (text.size() > known.text.size()) {
      base.text = base.text.value_or("") + text.substr(known.text.size());
      changed = true;
    }
    known.seen = now;
    known.text = std::move(text);
  }
  return changed;
}

// Takes in the file now at the path when it is not the one in place (an
// editor saved by renaming over it): the newest base. No file there: no base.
Result<void> FollowPath(UpdateBase& base, const std::string& path) {
  struct stat now {};
  if (base.in_place && ::lstat(path.c_str(), &now) == 0 && SameInode(base.files.back().seen, now)) return {};
  std::optional<KnownFile> found = ZELVO_TRY(ReadKnownFile(path));
  base.in_place = found.has_value();
  base.text.reset();
  if (found) {
    base.text = found->text;
    base.files.push_back(std::move(*found));
  }
  return {};
}

// Whether the path still holds the file in place as last seen (or is still free).
bool StillAsSeen(const std::string& path, const KnownFile* in_place) {
  struct stat now {};
  if (::lstat(path.c_str(), &now) != 0) return in_place == nullptr && errno == ENOENT;
  return in_place != nullptr && SameFile(in_place->seen, now);
}

// Puts the written temporary file in place: over the file that was read, or
// as a new file only while the name is still free (false when taken).
Result<bool> PlaceTemporary(const std::string& temporary, const std::string& path, bool replace) {
  const int placed = replace ? ::rename(temporary.c_str(), path.c_str()) : ::link(temporary.c_str(), path.c_str());
  const int error = errno;
  if (!replace || placed != 0) ::unlink(temporary.c_str());
  if (placed == 0) return true;
  if (!replace && error == EEXIST) return false;
  return Fail(PathError(replace ? "rename" : "link", path, error));
}

// A placed file is watched through a descriptor that only reads: zelvo's
// own writable one would count as a writer still holding it.
Result<OwnedDescriptor> OpenForWatching(const HeldTemporary& temporary) {
  OwnedDescriptor reader(::open(temporary.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (reader.get() < 0 || ::fstat(reader.get(), &info) != 0 || !SameInode(temporary.written(), info)) {
    return Fail(Errorf("{} foi trocado durante a gravação; rode de novo", temporary.path()));
  }
  return reader;
}

// Whether another process still holds the file open for writing: the kernel
// grants a read lease only when none does. The lease is let go at once; were
// it broken meanwhile, the signal is one ignored by default (SIGURG), not
// SIGIO, which would end zelvo. Where no lease is to be had (a file of
// another owner, a file system without leases) nothing is known: false.
bool HeldForWritingElsewhere(int fd) {
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return false;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
    return false;
  }
  return errno == EAGAIN;
}

// A writer that opened a file just before the rename replaced it may not
// have written yet (an appender between its open and its write): waits a
// little until no replaced file is held open for writing, so that its write
// is taken in rather than left where nobody reads. One that keeps the file
// open longer is out of reach.
void AwaitWritersOfReplaced(const UpdateBase& base) {
  constexpr auto kLateWriterPatience = std::chrono::milliseconds(200);
  const auto give_up = std::chrono::steady_clock::now() + kLateWriterPatience;
  for (std::size_t i = 0; i + 1 < base.files.size(); ++i) {
    while (HeldForWritingElsewhere(base.files[i].file.get()) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
}

// How one change-and-place round ended.
enum class RoundEnd { kUnchanged, kPlaced, kRaced };

// Changes the base and puts the result at the path, unless the path no
// longer holds the file in place as last seen. A placed file joins the
// known ones.
Result<RoundEnd> UpdateOnce(const std::string& path, const FileChange& change, mode_t new_mode, UpdateBase& base) {
  const KnownFile* in_place = base.InPlace();
  const mode_t mode = in_place != nullptr ? in_place->seen.st_mode & 07777 : new_mode;
  if (in_place != nullptr && (mode & 0222) == 0) {
    return Fail(ErrReadOnly.Wrapped(fmt::format("{} é somente leitura (modo {:04o}): %w", path, mode)));
  }
  std::optional<std::string> next = ZELVO_TRY(change(base.text));
  if (!next && base.Recovered()) next = base.text;
  if (!next) return RoundEnd::kUnchanged;
  const HeldTemporary temporary =
      ZELVO_TRY(WriteTemporaryBeside(path, *next, mode, in_place != nullptr ? &in_place->seen : nullptr));
  Result<OwnedDescriptor> watched = OpenForWatching(temporary);
  if (!watched || !StillAsSeen(path, in_place)) {
    ::unlink(temporary.path().c_str());
    if (!watched) return Fail(watched.error());
    return RoundEnd::kRaced;
  }
  if (!ZELVO_TRY(PlaceTemporary(temporary.path(), path, in_place != nullptr))) return RoundEnd::kRaced;
  base.files.push_back(KnownFile{std::move(*watched), temporary.written(), std::move(*next)});
  base.in_place = true;
  return RoundEnd::kPlaced;
}

// Removes a temporary file that no live writer holds (its lock went with the
// killed process) and that was last changed before `limit`; a link or
// anything but a regular file stays.
bool RemoveIfAbandoned(int folder, const char* name, std::chrono::nanoseconds limit) {
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool removed = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const auto changed = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    removed = changed < limit && ::unlinkat(folder, name, 0) == 0;
  }
  ::close(fd);
  return removed;
}

bool IsTemporarySuffix(std::string_view random) {
  // mkstemp's six random letters and digits end every such name.
  return random.size() == 6 &&
         std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string SystemReason(int error_number) { return std::strerror(error_number); }

Result<std::string> ReadFileText(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(PathError("open", path, errno));
  std::string content;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      return Fail(PathError("read", path, saved));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

Result<std::string> ReadRegularFile(const std::string& path, std::size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(PathError("open", path, errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Fail(Errorf("{} não é um arquivo comum", path));
  }
  std::string content;
  char buffer[65536];
  while (content.size() <= max_bytes) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      return Fail(PathError("read", path, saved));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (content.size() > max_bytes) return Fail(Errorf("{} passa do limite de {} bytes", path, max_bytes));
  return content;
}

Result<void> WriteFileText(const std::string& path, std::string_view content, mode_t mode) {
  ZELVO_TRY(RefuseLinks(path));
  AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  return ReplaceThroughTemporary(path, content, mode, nullptr);
}

Result<void> WriteFileAtomic(const std::string& path, std::string_view content, mode_t mode) {
  ZELVO_TRY(RefuseLinks(path));
  const std::string target = ResolveLinks(path);
  ZELVO_TRY(RefuseLinks(target));
  AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  struct stat info {};
  const bool existed = ::stat(target.c_str(), &info) == 0;
  if (existed) {
    mode = info.st_mode & 07777;
    // A file its owner made read-only stays as it is: the rename would
    // replace it anyway, since only the folder's rights are checked.
    if ((mode & 0222) == 0) {
      return Fail(Errorf("{} é somente leitura (modo {:04o}): libere a escrita (chmod u+w) e rode de novo", target, mode));
    }
  }
  return ReplaceThroughTemporary(target, content, mode, existed ? &info : nullptr);
}

Result<bool> CreateFileExclusive(const std::string& path, std::string_view content, mode_t mode) {
  ZELVO_TRY(RefuseLinks(path));
  AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  const HeldTemporary temporary = ZELVO_TRY(WriteTemporaryBeside(path, content, mode, nullptr));
  // link() never replaces: the whole file appears under `path`, or `path`
  // was taken and stays as it was.
  const int linked = ::link(temporary.path().c_str(), path.c_str());
  const int error = errno;
  ::unlink(temporary.path().c_str());
  if (linked == 0) return true;
  if (error == EEXIST) return false;
  return Fail(PathError("link", path, error));
}

Result<void> SetRegularFileMode(const std::string& path, mode_t mode) {
  ZELVO_TRY(RefuseLinks(path));
  AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | NoFollowFlag(path));
  if (fd < 0) return Fail(PathError("open", path, errno));
  struct stat info {};
  Result<void> outcome;
  if (::fstat(fd, &info) != 0) {
    outcome = Fail(PathError("stat", path, errno));
  } else if (S_ISREG(info.st_mode) && (info.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) {
    outcome = Fail(PathError("chmod", path, errno));
  }
  ::close(fd);
  return outcome;
}

}  // namespace zelvo::utils

namespace zelvo::utils {

Result<bool> UpdateFileAtomic(const std::string& path, const FileChange& change, mode_t new_mode) {
  ZELVO_TRY(RefuseLinks(path));
  AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  // The folder lock keeps other processes out; within this one it is only
  // counted, so threads (the bridge's runs) take turns here.
  static std::mutex updating;
  const std::lock_guard in_process(updating);
  const FolderLock lock = ZELVO_TRY(LockFolder(DirName(path), kUpdateLockPatience));
  // Another writer outside zelvo's lock (an editor saving, a process
  // appending) can only make a round start again. A round takes well under
  // a millisecond, but a loaded machine can stretch it past the gaps of a
  // busy writer, so rounds go on for a while rather than a fixed few times.
  constexpr auto kPatience = std::chrono::seconds(10);
  // Each file kept for late writes holds a descriptor: a writer that keeps
  // hitting the windows runs out of rounds before the process runs out of
  // descriptors.
  constexpr std::size_t kKnownFilesLimit = 64;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  int rounds = 0;
  bool written = false;
  UpdateBase base;
  ZELVO_TRY(FollowPath(base, path));
  do {
    ++rounds;
    switch (ZELVO_TRY(UpdateOnce(path, change, new_mode, base))) {
      case RoundEnd::kUnchanged: return written;
      case RoundEnd::kPlaced:
        written = true;
        // A write that reached a replaced file between the last check and
        // the rename (or after it, through a descriptor opened before) went
        // where nobody reads: taken in, it is placed again. Every file this
        // update read or replaced stays open and is looked at again after
        // each rename, once no other process holds it open for writing, so
        // such writes are kept however many land, in whichever windows, and
        // the update ends only when none came. What reaches the file in
        // place stays in it. Out of reach: a process that keeps a replaced
        // file open past that short wait and writes to it after the update
        // has finished.
        AwaitWritersOfReplaced(base);
        if (!ZELVO_TRY(TakeInWrites(base, base.files.size() - 1, path))) return true;
        break;
      case RoundEnd::kRaced:
        ZELVO_TRY(TakeInWrites(base, base.files.size(), path));
        ZELVO_TRY(FollowPath(base, path));
        break;
    }
  } while (std::chrono::steady_clock::now() < deadline && base.files.size() < kKnownFilesLimit);
  return Fail(Errorf("{} mudou {} vezes durante a gravação; nada foi gravado, rode de novo", path, rounds));
}

std::string TemporaryTemplateBeside(const std::string& target) {
  return JoinPath(DirName(target), std::string(kTemporaryPrefix) + "XXXXXX");
}

bool IsZelvoTemporaryName(std::string_view name) {
  constexpr std::size_t kRandom = 6;
  if (!name.starts_with('.') || name.size() <= kRandom || !IsTemporarySuffix(name.substr(name.size() - kRandom))) {
    return false;
  }
  const std::string_view stem = name.substr(0, name.size() - kRandom);
  return stem == kTemporaryPrefix || stem == ".zelvo-write-check-" || stem.ends_with(".zelvo-tmp-") ||
         stem.ends_with(".zelvo-");
}

Result<int> RemoveStaleTemporaries(const std::string& folder, std::chrono::system_clock::time_point before) {
  AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) {
    if (errno == ENOENT) return 0;
    return Fail(PathError("open", folder, errno));
  }
  // Compared to the nanosecond: a rerun right after a kill starts within
  // the second the killed run left its file in.
  const auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch());
  int removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsZelvoTemporaryName(entry->d_name)) continue;
    if (RemoveIfAbandoned(::dirfd(listing), entry->d_name, limit)) ++removed;
  }
  ::closedir(listing);
  return removed;
}

Result<int> OpenScratchFile(const std::string& folder) {
  AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Fail(PathError("open", folder, errno));
  std::string temporary = TemporaryTemplateBeside(JoinPath(folder, "scratch"));
  fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Fail(PathError("open", temporary, errno));
  ::unlink(temporary.c_str());
  return fd;
}

}  // namespace zelvo::utils
