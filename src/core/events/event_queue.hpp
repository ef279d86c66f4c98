// The receive queue of one hub subscriber: room for a fixed number of
// events, one writer that never waits (the hub, which offers under its own
// lock) and one reader that may. Closing it is the only end signal the
// reader gets.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <semaphore.h>

#include "core/events/event.hpp"

namespace zelvo::core {

// Events travel shared and immutable: the hub makes one copy per emit and
// every queue and history slot points at it.
using EventPtr = std::shared_ptr<const Event>;

class EventQueue {
 public:
  static constexpr std::size_t kCapacity = 64;

  enum class ReceiveStatus { kEvent, kTimeout, kClosed };

  EventQueue();
  ~EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Writer side, one writer at a time: offers one event without waiting.
  // False when the queue is full or closed; the event is then dropped for
  // this reader only.
  bool TryPush(EventPtr event);
  // Ends the subscription and wakes the reader, who still gets what was
  // queued before. Closing twice does nothing.
  void Close();

  // Reader side, one reader at a time. Waits for the next event; null once
  // the queue is closed and empty.
  EventPtr Receive();
  // Waits at most `timeout`; kClosed once the queue is closed and empty.
  ReceiveStatus ReceiveFor(std::chrono::milliseconds timeout, EventPtr& event);
  // The next event when one is waiting, else null.
  EventPtr TryReceive();

  bool Closed() const { return closed_.load(); }
  std::size_t Size() const { return static_cast<std::size_t>(tail_.load() - head_.load()); }

 private:
  using SteadyClock = std::chrono::steady_clock;

  bool EmptyForReader() const { return head_.load(std::memory_order_relaxed) == tail_.load(); }
  // With the reader lock held: waits until an event is queued, the queue is
  // closed or `deadline` passes (none: no limit).
  void WaitForEvent(std::optional<SteadyClock::time_point> deadline);
  // Sleeps on `wake_` until posted or until `deadline`; true when posted.
  bool SleepUntil(std::optional<SteadyClock::time_point> deadline);
  EventPtr PopLocked();

  // A ring with one writer and one reader: the writer only moves `tail_`,
  // the reader only moves `head_`, so offering an event takes no lock that
  // a reader could be holding while the system has put it to sleep.
  std::array<EventPtr, kCapacity> ring_;
  std::atomic<std::uint64_t> head_ = 0;
  std::atomic<std::uint64_t> tail_ = 0;
  std::atomic<bool> closed_ = false;

  // The sleep hand-shake. Waking a reader costs a system call and, on a busy
  // machine, the emitter's processor, so the writer wakes a reader only when
  // it sleeps with nothing to read, and a reader woken less than
  // kWakeInterval ago waits out the rest of that interval without asking to
  // be woken: under a flood each reader is woken at most once per interval
  // and takes what was queued meanwhile; an idle reader costs nothing. The
  // writer never takes a lock here: it flips `sleeping_` and posts `wake_`.
  static constexpr std::chrono::microseconds kWakeInterval{5000};
  void WakeReader();
  std::atomic<bool> sleeping_ = false;
  sem_t wake_;

  // Serialises readers; the writer never touches it.
  std::mutex reader_mutex_;
  std::optional<SteadyClock::time_point> woken_at_;
};

}  // namespace zelvo::core
