// The body of `/api/events`: the hub's history, then its live events, as
// Server-Sent Events. The network thread takes what is queued whenever an
// event is emitted (`StreamingEmitter`) and at every tick, so a stream holds
// no thread while it waits.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "events/hub.hpp"
#include "studio/encoded_events.hpp"
#include "http/http_exchange.hpp"

namespace zelvo::studio {

class EventStreamBody final : public http::StreamBody {
 public:
  // A comment line goes out after this long without an event: EventSource
  // ignores it, and writing it is the only way to learn that a silent client
  // has gone.
  static constexpr std::chrono::seconds kProbeInterval{5};
  // Events taken at once, so one write stays small.
  static constexpr std::size_t kMaxBatch = 256;

  // `encoded`: the texts every stream of the server shares.
  EventStreamBody(events::Subscription subscription, std::shared_ptr<EncodedEvents> encoded);

  std::string Take() override;
  bool Finished() const override;
  void Close() override;

 private:
  void Append(std::string& out, const events::Event& event);

  events::Subscription subscription_;
  std::shared_ptr<EncodedEvents> encoded_;
  bool historySent_ = false;
  std::chrono::steady_clock::time_point lastSent_ = std::chrono::steady_clock::now();
};

// The bridge's emitter: records in the hub, then tells the open streams.
class StreamingEmitter final : public events::Emitter {
 public:
  StreamingEmitter(events::Hub& hub, std::function<void()> wake) : hub_(hub), wake_(std::move(wake)) {}

  void Emit(const events::Event& event) override {
    hub_.Emit(event);
    wake_();
  }

 private:
  events::Hub& hub_;
  std::function<void()> wake_;
};

}  // namespace zelvo::studio
