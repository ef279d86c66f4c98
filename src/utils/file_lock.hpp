// Exclusive locks between zelvo processes: one around each read-modify-write
// of a file other runs (or the user's other projects) also update, and one
// per project for the commands that write its setup.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "utils/error.hpp"

namespace zelvo::utils {

// Returned when a lock is held by another process.
inline const Error ErrLocked = Sentinel("locked", "em uso por outro processo");

// Holds a lock until destroyed. Locks are taken on folders (flock), which
// stay while the files in them are replaced by renames; within one process
// the same folder may be locked again (the lock is counted, not retaken).
class FolderLock {
 public:
  FolderLock() = default;
  explicit FolderLock(std::string key) : key_(std::move(key)) {}
  FolderLock(FolderLock&& other) noexcept : key_(std::move(other.key_)) { other.key_.clear(); }
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  std::string key_;
};

// Waits up to `patience` for the lock of `folder` (or of its nearest
// existing parent); then fails with ErrLocked. Zero patience: fail at once.
Result<FolderLock> LockFolder(const std::string& folder, std::chrono::milliseconds patience);

// How long an update waits for another zelvo run to finish its own.
inline constexpr std::chrono::milliseconds kUpdateLockPatience{30'000};

// Runs `update` (which reads `path`, changes and writes it) while holding
// the lock of the folder that holds `path`, so that parallel runs do not
// lose each other's changes.
Result<void> UpdateLocked(const std::string& path, const std::function<Result<void>()>& update);

}  // namespace zelvo::utils
