// The studio bridge's fan-out of events: it keeps the most recent events and
// hands every new one to each subscriber's queue without ever waiting. A
// subscriber that cannot keep up loses events; the emitter is never slowed.
// All the queues share one wake-up signal, notified once per event, so a
// reader serving many subscriptions (the bridge's network thread) wakes
// once for all of them.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "events/emitter.hpp"
#include "events/event_queue.hpp"

namespace zelvo::events {

struct Subscription {
  // Where live events arrive; closed when the subscription ends.
  std::shared_ptr<EventQueue> events;
  // Ends the subscription and closes the queue. Safe to call more than once
  // and after the hub is gone.
  std::function<void()> unsubscribe;
  // The history as it stood when the subscription began, oldest first. An
  // event emitted around that moment is either here or in the queue, once.
  // The events are the hub's own, shared: a new subscriber copies none.
  std::vector<EventPtr> history;
};

class Hub final : public Emitter {
 public:
  // Keeps at most `limit` events of history.
  explicit Hub(std::size_t limit);
  // Ends the subscriptions still open, so no reader waits forever.
  ~Hub() override;
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  // Records the event (stamped now when it has no time stamp) and offers it
  // to every subscriber. Never waits on a subscriber.
  void Emit(const Event& event) override;

  Subscription Subscribe();

  // Ends every subscription, waking their readers; subscriptions made later
  // start closed. Emitting still records history.
  void Close();

  std::size_t Limit() const { return state_->limit; }
  std::size_t SubscriberCount() const;

 private:
  struct State {
    explicit State(std::size_t limit) : limit(limit) {}
    mutable std::mutex mutex;
    const std::shared_ptr<EventSignal> signal = std::make_shared<EventSignal>();
    std::vector<std::shared_ptr<EventQueue>> clients;
    std::deque<EventPtr> history;
    const std::size_t limit;
    bool closed = false;
  };

  static void Unsubscribe(const std::weak_ptr<State>& state, const std::shared_ptr<EventQueue>& queue);

  std::shared_ptr<State> state_;
};

std::shared_ptr<Hub> NewHub(std::size_t limit);

}  // namespace zelvo::events
