#include "core/events/event_queue.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <thread>

namespace zelvo::core {

EventQueue::EventQueue() { sem_init(&wake_, 0, 0); }

EventQueue::~EventQueue() { sem_destroy(&wake_); }

void EventQueue::WakeReader() {
  // Only the side that turns `sleeping_` off posts, so the reader consumes
  // exactly the posts meant for it.
  if (sleeping_.load() && sleeping_.exchange(false)) sem_post(&wake_);
}

bool EventQueue::TryPush(EventPtr event) {
  if (closed_.load(std::memory_order_acquire)) return false;
  const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) == kCapacity) return false;
  ring_[tail % kCapacity] = std::move(event);
  // Ordered before reading `sleeping_`: either the reader sees the event
  // before it sleeps, or this sees it sleeping and wakes it.
  tail_.store(tail + 1);
  WakeReader();
  return true;
}

void EventQueue::Close() {
  if (closed_.exchange(true)) return;
  WakeReader();
}

bool EventQueue::SleepUntil(std::optional<SteadyClock::time_point> deadline) {
  while (true) {
    int result;
    if (deadline) {
      auto since_epoch = deadline->time_since_epoch();
      auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
      timespec at{.tv_sec = static_cast<time_t>(seconds.count()),
                  .tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count())};
      result = sem_clockwait(&wake_, CLOCK_MONOTONIC, &at);
    } else {
      result = sem_wait(&wake_);
    }
    if (result == 0) return true;
    if (errno != EINTR) return false;
  }
}

void EventQueue::WaitForEvent(std::optional<SteadyClock::time_point> deadline) {
  while (EmptyForReader() && !closed_.load()) {
    const auto now = SteadyClock::now();
    if (deadline && now >= *deadline) return;
    if (woken_at_ && now < *woken_at_ + kWakeInterval) {
      // Inside the interval: what is queued now is picked up at its end.
      auto until = *woken_at_ + kWakeInterval;
      if (deadline) until = std::min(until, *deadline);
      std::this_thread::sleep_until(until);
      continue;
    }
    sleeping_.store(true);
    if (EmptyForReader() && !closed_.load()) {
      if (SleepUntil(deadline)) {
        woken_at_ = SteadyClock::now();
        continue;
      }
    }
    // Awake without a post: take the flag back, or, when the writer took it
    // first, consume the post it is making.
    if (!sleeping_.exchange(false)) SleepUntil(std::nullopt);
  }
}

EventPtr EventQueue::PopLocked() {
  const std::uint64_t head = head_.load(std::memory_order_relaxed);
  EventPtr event = std::move(ring_[head % kCapacity]);
  head_.store(head + 1, std::memory_order_release);
  return event;
}

EventPtr EventQueue::Receive() {
  std::lock_guard lock(reader_mutex_);
  WaitForEvent(std::nullopt);
  if (EmptyForReader()) return nullptr;
  return PopLocked();
}

EventQueue::ReceiveStatus EventQueue::ReceiveFor(std::chrono::milliseconds timeout, EventPtr& event) {
  std::lock_guard lock(reader_mutex_);
  WaitForEvent(SteadyClock::now() + timeout);
  if (EmptyForReader()) return closed_.load() ? ReceiveStatus::kClosed : ReceiveStatus::kTimeout;
  event = PopLocked();
  return ReceiveStatus::kEvent;
}

EventPtr EventQueue::TryReceive() {
  std::lock_guard lock(reader_mutex_);
  if (EmptyForReader()) return nullptr;
  return PopLocked();
}

}  // namespace zelvo::core
