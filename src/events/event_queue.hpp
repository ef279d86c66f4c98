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

#include "events/event.hpp"
#include "events/event_signal.hpp"

namespace zelvo::events {

// Events travel shared and immutable: the hub makes one copy per emit and
// every queue and history slot points at it.
using EventPtr = std::shared_ptr<const Event>;

class EventQueue {
 public:
  static constexpr std::size_t kCapacity = 64;

  enum class ReceiveStatus { kEvent, kTimeout, kClosed };

  // Readers wait on `signal`, which the writer notifies once per event for
  // all the queues it fills.
  explicit EventQueue(std::shared_ptr<EventSignal> signal);
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Writer side, one writer at a time: offers one event without waiting and
  // without waking the reader (the writer notifies the shared signal once it
  // has offered the event to every queue). False when the queue is full or
  // closed; the event is then dropped for this reader only, and a refused
  // offer leaves the event's reference count alone.
  bool TryPush(const EventPtr& event);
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
  // What a reader serving many queues waits on: its generation moves with
  // every event offered and every close.
  const std::shared_ptr<EventSignal>& Signal() const { return signal_; }

 private:
  friend class Hub;
  using SteadyClock = std::chrono::steady_clock;

  // Marks the queue closed without waking anyone; true the first time. The
  // hub closes all its queues this way and then notifies once.
  bool MarkClosed() { return !closed_.exchange(true); }

  bool EmptyForReader() const { return head_.load(std::memory_order_relaxed) == tail_.load(); }
  // With the reader lock held: waits until an event is queued, the queue is
  // closed or `deadline` passes (none: no limit).
  void WaitForEvent(std::optional<SteadyClock::time_point> deadline);
  EventPtr PopLocked();

  // A ring with one writer and one reader: the writer only moves `tail_`,
  // the reader only moves `head_`, so offering an event takes no lock that
  // a reader could be holding while the system has put it to sleep. The two
  // counters live on separate cache lines, so checking for room reads the
  // reader's line without writing to it.
  std::array<EventPtr, kCapacity> ring_;
  alignas(64) std::atomic<std::uint64_t> tail_ = 0;
  std::atomic<bool> closed_ = false;
  alignas(64) std::atomic<std::uint64_t> head_ = 0;

  // Waking a reader costs a system call and, on a busy machine, the
  // emitter's processor, so a reader woken less than kWakeInterval ago waits
  // out the rest of that interval before it asks to be woken again: under a
  // flood each reader wakes at most once per interval and takes what was
  // queued meanwhile; an idle reader costs nothing.
  static constexpr std::chrono::microseconds kWakeInterval{5000};
  std::shared_ptr<EventSignal> signal_;

  // Serialises readers; the writer never touches it.
  std::mutex reader_mutex_;
  std::optional<SteadyClock::time_point> woken_at_;
};

}  // namespace zelvo::events
