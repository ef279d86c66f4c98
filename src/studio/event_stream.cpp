/*
 * Turns a hub subscription into response text. The first Take writes the history, and every Take
 * drains the live queue up to the batch limit. Empty text means only that nothing is due; Finished
 * tells the end.
 */
#include "studio/event_stream.hpp"

#include "events/sse.hpp"

namespace zelvo::studio {

EventStreamBody::EventStreamBody(events::Subscription subscription, std::shared_ptr<EncodedEvents> encoded)
    : subscription_(std::move(subscription)), encoded_(std::move(encoded)) {}

void EventStreamBody::Append(std::string& out, const events::Event& event) {
  // An event that cannot be encoded is skipped.
  if (auto message = events::SSEMessage(event)) out += *message;
}

std::string EventStreamBody::Take() {
  std::string out;
  if (!historySent_) {
    historySent_ = true;
    // Encoded directly, not through the shared texts, so replaying old events pushes no live one
    // out of them.
    for (const events::EventPtr& event : subscription_.history) Append(out, *event);
    subscription_.history.clear();
    subscription_.history.shrink_to_fit();
  }
  for (std::size_t taken = 0; taken < kMaxBatch; ++taken) {
    events::EventPtr event = subscription_.events->TryReceive();
    if (!event) break;
    if (auto message = encoded_->Message(event)) out += *message;
  }
  const auto now = std::chrono::steady_clock::now();
  if (out.empty() && !Finished() && now - lastSent_ >= kProbeInterval) out = ": \n\n";
  if (!out.empty()) lastSent_ = now;
  return out;
}

// A closed queue that still holds events is not finished: what a full batch leaves behind waits
// for the next Take.
bool EventStreamBody::Finished() const { return subscription_.events->Closed() && subscription_.events->Size() == 0; }

void EventStreamBody::Close() { subscription_.unsubscribe(); }

}  // namespace zelvo::studio
