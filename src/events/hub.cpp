/*
 * Fans events out under one mutex that guards the history, the client list and the closed flag.
 * Emit stores a shared copy, offers it to each queue and then notifies the common signal;
 * Subscribe registers a queue and snapshots the history. Unsubscribing and closing remove queues
 * from the list, after which Emit no longer reaches them.
 */
#include "events/hub.hpp"

#include <algorithm>

namespace zelvo::events {

Hub::Hub(std::size_t limit) : state_(std::make_shared<State>(limit)) {}

Hub::~Hub() { Close(); }

std::shared_ptr<Hub> NewHub(std::size_t limit) { return std::make_shared<Hub>(limit); }

void Hub::Emit(const Event& event) {
  // One shared, immutable copy serves the history and every queue.
  auto stored = std::make_shared<Event>(event);
  if (stored->timestamp.empty()) stored->timestamp = EventTimestamp();
  EventPtr shared = std::move(stored);

  {
    std::lock_guard lock(state_->mutex);
    // With a limit of 2, a third event pushes out the oldest; with 0 nothing stays, yet the queues
    // still get the event through `shared`.
    state_->history.push_back(shared);
    while (state_->history.size() > state_->limit) state_->history.pop_front();
    // The hub lock provides the single writer that TryPush requires. Its result is ignored: a full
    // queue just misses this event.
    for (const auto& queue : state_->clients) queue->TryPush(shared);
  }
  state_->signal->Notify();
}

Subscription Hub::Subscribe() {
  auto queue = std::make_shared<EventQueue>(state_->signal);
  Subscription subscription;
  subscription.events = queue;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed) {
      queue->Close();
    } else {
      state_->clients.push_back(queue);
    }
    // Copied under the same lock as the registration, so a concurrent Emit falls wholly before or
    // wholly after both.
    subscription.history.assign(state_->history.begin(), state_->history.end());
  }
  // The callback holds the state weakly, so a subscription outliving the hub does not keep its
  // history alive.
  std::weak_ptr<State> state = state_;
  subscription.unsubscribe = [state, queue] { Unsubscribe(state, queue); };
  return subscription;
}

void Hub::Unsubscribe(const std::weak_ptr<State>& weak, const std::shared_ptr<EventQueue>& queue) {
  std::shared_ptr<State> state = weak.lock();
  if (!state) {
    queue->Close();
    return;
  }
  std::lock_guard lock(state->mutex);
  auto& clients = state->clients;
  auto found = std::find(clients.begin(), clients.end(), queue);
  // Not listed means an earlier unsubscribe or Close already closed the queue.
  if (found == clients.end()) return;
  clients.erase(found);
  queue->Close();
}

void Hub::Close() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    // Marked before the list is cleared, while the queues are still reachable; the single Notify
    // below wakes all their readers.
    for (const auto& queue : state_->clients) queue->MarkClosed();
    state_->clients.clear();
  }
  state_->signal->Notify();
}

std::size_t Hub::SubscriberCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->clients.size();
}

}  // namespace zelvo::events
