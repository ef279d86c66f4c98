#include "studio/encoded_events.hpp"

#include "events/sse.hpp"

namespace zelvo::studio {

std::optional<std::string> EncodedEvents::Message(const events::EventPtr& event) {
  {
    std::lock_guard lock(mutex_);
    if (auto found = texts_.find(event.get()); found != texts_.end()) return found->second;
  }
  // Encoded outside the lock: two streams may encode the same event once
  // each, never wait for each other.
  std::optional<std::string> text;
  if (auto message = events::SSEMessage(*event)) text = std::move(*message);
  std::lock_guard lock(mutex_);
  if (texts_.emplace(event.get(), text).second) {
    order_.push_back(event);
    if (order_.size() > kLimit) {
      texts_.erase(order_.front().get());
      order_.pop_front();
    }
  }
  return text;
}

std::size_t EncodedEvents::Size() const {
  std::lock_guard lock(mutex_);
  return order_.size();
}

}  // namespace zelvo::studio
