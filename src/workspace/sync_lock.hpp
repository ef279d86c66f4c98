// One synchronisation of a folder at a time: the terminal command and the
// desktop bridge may start one each.
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "utils/error.hpp"

namespace zelvo::workspace {

inline constexpr std::string_view kLockFile = ".zelvo/sync.lock";

// An advisory lock on <folder>/.zelvo/sync.lock, held until destroyed.
class SyncLock {
 public:
  SyncLock() = default;
  SyncLock(SyncLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  SyncLock& operator=(SyncLock&&) = delete;
  ~SyncLock();

  // A run that changes the folder takes the lock exclusively, creating the
  // file. A dry run changes nothing, not even by creating the lock file: it
  // shares the lock when the file exists, so it never reads a folder that a
  // run is writing. Either waits up to `wait`, then fails with a message
  // that says another synchronisation is running.
  static Result<SyncLock> Acquire(const std::string& root, bool exclusive,
                                  std::chrono::milliseconds wait = std::chrono::seconds(3));

 private:
  explicit SyncLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace zelvo::workspace
