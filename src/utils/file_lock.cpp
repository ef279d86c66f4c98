/*
 * Keeps one flock per folder for the whole process and counts its users in a table guarded by a
 * mutex. LockFolder adds or raises an entry, and each FolderLock lowers it again through Release
 * when it ends. UpdateLocked runs a callback inside such a lock.
 */
#include "utils/file_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>

#include "utils/clean_path.hpp"
#include "utils/files.hpp"

namespace zelvo::utils {
namespace {

struct Held {
  int fd = -1;
  int count = 0;
  pid_t owner = 0;  // a forked child inherits the table, not the locks
};

// The locks this process holds, by folder. flock belongs to an open file,
// so a second open of the same folder here would wait for ourselves.
std::mutex held_mutex;
// The map has no locking of its own: hold held_mutex while using it or a reference into it.
std::map<std::string, Held>& HeldLocks() {
  static std::map<std::string, Held> held;
  return held;
}

// Climbs until a folder exists, or until DirName returns its own argument, which ends the loop at
// the root.
std::string ExistingFolder(std::string folder) {
  struct stat info {};
  while (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    const std::string parent = DirName(folder);
    if (parent == folder) break;
    folder = parent;
  }
  return folder;
}

void Release(const std::string& key) {
  std::lock_guard guard(held_mutex);
  auto found = HeldLocks().find(key);
  if (found == HeldLocks().end()) return;
  if (--found->second.count > 0) return;
  ::close(found->second.fd);  // closing the last descriptor releases the flock
  HeldLocks().erase(found);
}

}  // namespace

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    // The old lock goes first. If both objects hold the same folder, the count drops from 2 to 1
    // and the flock stays.
    if (!key_.empty()) Release(key_);
    key_ = std::move(other.key_);
    // A moved-from string may keep its text; clearing it stops the other object from releasing
    // this lock too.
    other.key_.clear();
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (!key_.empty()) Release(key_);
}

Result<FolderLock> LockFolder(const std::string& folder, std::chrono::milliseconds patience) {
  const std::string key = ExistingFolder(CleanPath(folder));
  // Held through the wait as well, so two threads cannot both miss the entry and compete for the
  // same flock.
  std::lock_guard guard(held_mutex);
  // After a fork the process id differs, so the child does not count itself into its parent's
  // entry.
  if (auto found = HeldLocks().find(key); found != HeldLocks().end() && found->second.owner == ::getpid()) {
    ++found->second.count;
    return FolderLock(key);
  }
  const int fd = ::open(key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(Errorf("bloquear {}: {}", key, SystemReason(errno)));
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Polls without blocking so that the deadline can be checked; with zero patience the first
  // refusal already ends the wait.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      // Saved first because close may overwrite errno.
      const int saved = errno;
      ::close(fd);
      if (saved != EWOULDBLOCK) return Fail(Errorf("bloquear {}: {}", key, SystemReason(saved)));
      return Fail(ErrLocked);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  HeldLocks()[key] = Held{fd, 1, ::getpid()};
  return FolderLock(key);
}

Result<void> UpdateLocked(const std::string& path, const std::function<Result<void>()>& update) {
  auto lock = LockFolder(DirName(path), kUpdateLockPatience);
  if (!lock) {
    if (!Is(lock.error(), ErrLocked)) return Fail(lock.error());
    return Fail(Errorf("{} está sendo alterado por outro processo zelvo há mais de {} s; tente de novo", path,
                       std::chrono::duration_cast<std::chrono::seconds>(kUpdateLockPatience).count()));
  }
  // The callback finishes before `lock` is destroyed, so its whole read and write are covered.
  return update();
}

}  // namespace zelvo::utils
