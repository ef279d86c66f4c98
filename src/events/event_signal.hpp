// The one wake-up point a hub shares with all its subscribers' readers. The
// hub bumps a generation once per event; a reader with nothing to read
// waits for the generation to move. One notification serves every waiting
// reader, and none is made while nobody waits, so emitting costs a single
// atomic increment in the common case and no reader owns a semaphore.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace zelvo::events {

class EventSignal {
 public:
  using Clock = std::chrono::steady_clock;

  std::uint64_t Generation() const { return generation_.load(); }

  // Moves the generation on and wakes whoever waits for it.
  void Notify();

  // Waits until the generation differs from `seen` or `deadline` passes
  // (none: no limit); false on the deadline.
  bool WaitPast(std::uint64_t seen, std::optional<Clock::time_point> deadline);

 private:
  // Both sides use sequentially consistent order: a reader announces itself
  // in `waiters_` before it reads the generation, the notifier moves the
  // generation before it reads `waiters_`, so one of them always sees the
  // other and no wake-up is lost.
  std::atomic<std::uint64_t> generation_ = 0;
  std::atomic<int> waiters_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace zelvo::events
