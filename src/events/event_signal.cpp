#include "events/event_signal.hpp"

namespace zelvo::events {

void EventSignal::Notify() {
  generation_.fetch_add(1);
  if (waiters_.load() == 0) return;
  // Taking the lock orders this after a reader that checked the generation
  // and is about to sleep, so the notification reaches it.
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

bool EventSignal::WaitPast(std::uint64_t seen, std::optional<Clock::time_point> deadline) {
  waiters_.fetch_add(1);
  std::unique_lock lock(mutex_);
  const auto moved = [&] { return generation_.load() != seen; };
  bool result;
  if (deadline) {
    result = changed_.wait_until(lock, *deadline, moved);
  } else {
    changed_.wait(lock, moved);
    result = true;
  }
  lock.unlock();
  waiters_.fetch_sub(1);
  return result;
}

}  // namespace zelvo::events
