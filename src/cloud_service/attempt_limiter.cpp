/*
 * Keeps the times of each key's latest attempts, oldest in front, all under one mutex. WaitFor
 * counts nothing itself: callers report attempts through Record and clear a key with Forget.
 */
#include "cloud_service/attempt_limiter.hpp"

#include <algorithm>

namespace zelvo::cloud_service {
namespace {

// Keys beyond this many are pruned of expired ones first, then of the oldest.
constexpr std::size_t kMaxKeys = 100000;

}  // namespace

// The limit is at least 1, because with 0 WaitFor would index past the end of the deque.
AttemptLimiter::AttemptLimiter(std::size_t max_attempts, std::chrono::seconds window)
    : max_attempts_(std::max<std::size_t>(1, max_attempts)), window_(window) {}

void AttemptLimiter::DropOld(std::deque<Clock::time_point>& attempts, Clock::time_point now) const {
  while (!attempts.empty() && attempts.front() + window_ <= now) attempts.pop_front();
}

std::chrono::seconds AttemptLimiter::WaitFor(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto found = attempts_.find(key);
  if (found == attempts_.end()) return std::chrono::seconds(0);
  DropOld(found->second, now);
  if (found->second.size() < max_attempts_) return std::chrono::seconds(0);
  // The key is free once fewer than max_attempts_ remain in the window. With a limit of 3, a
  // window of 60 s and attempts at 0, 10 and 20 s, a call at 30 s must wait for the first to
  // expire: 60 - 30 = 30 s. Fractions round up.
  auto free_at = found->second[found->second.size() - max_attempts_] + window_;
  return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(free_at - now));
}

void AttemptLimiter::Record(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Done before the reference below is taken, because pruning may erase this key's entry.
  if (attempts_.size() >= kMaxKeys) Prune(now);
  auto& attempts = attempts_[key];
  DropOld(attempts, now);
  attempts.push_back(now);
  // Only the latest max_attempts_ matter for the wait.
  while (attempts.size() > max_attempts_) attempts.pop_front();
}

void AttemptLimiter::Forget(const std::string& key) {
  std::lock_guard lock(mutex_);
  attempts_.erase(key);
}

// The caller must already hold mutex_, which is not recursive. At most 99999 keys are left, so
// there is room for the one Record adds.
void AttemptLimiter::Prune(Clock::time_point now) {
  for (auto it = attempts_.begin(); it != attempts_.end();) {
    DropOld(it->second, now);
    it = it->second.empty() ? attempts_.erase(it) : std::next(it);
  }
  while (attempts_.size() >= kMaxKeys) attempts_.erase(attempts_.begin());
}

}  // namespace zelvo::cloud_service
