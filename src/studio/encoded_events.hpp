// The Server-Sent-Events text of the latest live events, shared by every
// open stream: an event is encoded once however many streams send it.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "events/event_queue.hpp"

namespace zelvo::studio {

class EncodedEvents {
 public:
  // Twice what a subscriber's queue holds: a stream that keeps up finds
  // every event it takes here.
  static constexpr std::size_t kLimit = 2 * events::EventQueue::kCapacity;

  // The event's message, or nothing when it cannot be encoded (it is then
  // skipped by every stream).
  std::optional<std::string> Message(const events::EventPtr& event);

  std::size_t Size() const;

 private:
  mutable std::mutex mutex_;
  // Keyed by the event's address; the pointer kept beside the text holds
  // the event, so no address is reused while its text is here.
  std::unordered_map<const events::Event*, std::optional<std::string>> texts_;
  std::deque<events::EventPtr> order_;
};

}  // namespace zelvo::studio
