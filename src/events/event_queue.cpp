#include "events/event_queue.hpp"

#include <algorithm>
#include <thread>

namespace zelvo::events {

EventQueue::EventQueue(std::shared_ptr<EventSignal> signal) : signal_(std::move(signal)) {}

bool EventQueue::TryPush(const EventPtr& event) {
  // Room is checked before the event is touched: most offers to a reader
  // that lags are refused, and copying the pointer for nothing would write
  // to the event's reference count, one cache line every writer and reader
  // of that event shares.
  if (closed_.load(std::memory_order_acquire)) return false;
  const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) == kCapacity) return false;
  ring_[tail % kCapacity] = event;
  // Ordered before the signal's generation moves: a reader that saw the old
  // generation sees this event too, or sleeps until the generation moves.
  tail_.store(tail + 1);
  return true;
}

void EventQueue::Close() {
  if (MarkClosed()) signal_->Notify();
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
    // The generation is read before the queue is checked again, so an
    // event offered in between moves it and the wait returns at once.
    const std::uint64_t seen = signal_->Generation();
    if (!EmptyForReader() || closed_.load()) return;
    if (signal_->WaitPast(seen, deadline)) woken_at_ = SteadyClock::now();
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

}  // namespace zelvo::events
