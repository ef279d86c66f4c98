// Counts failed attempts per key (an account's e-mail, a caller's address)
// in a sliding window and refuses more once a key has used its share.
//
// Kept in memory: a restart forgets the counts, and each server process of a
// team that runs several counts on its own. That is enough to make guessing
// a password slow; a shared limit would need the database.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zelvo::cloud_service {

class AttemptLimiter {
 public:
  using Clock = std::chrono::system_clock;

  AttemptLimiter(std::size_t max_attempts, std::chrono::seconds window);

  // How long `key` must wait before it may try again; zero when it may now.
  std::chrono::seconds WaitFor(const std::string& key, Clock::time_point now);
  void Record(const std::string& key, Clock::time_point now);
  void Forget(const std::string& key);

 private:
  void DropOld(std::deque<Clock::time_point>& attempts, Clock::time_point now) const;
  // Bounds the memory an attacker can make the table take with fresh keys.
  void Prune(Clock::time_point now);

  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<Clock::time_point>> attempts_;
  const std::size_t max_attempts_;
  const std::chrono::seconds window_;
};

}  // namespace zelvo::cloud_service
