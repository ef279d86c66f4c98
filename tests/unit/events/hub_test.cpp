/*
 * Exercises the hub that passes events to many subscribers across threads. Emit records an event
 * in a bounded history and offers it to each subscriber's queue, dropping it for a queue that is
 * full. Subscribe returns a copy of the history plus a queue for what comes later, and the two
 * must join without gap or repeat. Queues end through unsubscribe, through Close or with the hub
 * itself, and what was already queued can still be read.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "events/hub.hpp"

namespace zelvo::events {
namespace {

// The number travels as the message text, so order, gaps and repeats can be checked as plain
// integers by NumberOf.
Event Numbered(int number) { return Event{.message = std::to_string(number)}; }
int NumberOf(const Event& event) { return std::stoi(event.message); }

std::vector<int> Numbers(const std::vector<EventPtr>& events) {
  std::vector<int> out;
  for (const auto& event : events) out.push_back(NumberOf(*event));
  return out;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> out;
  for (int n = first; n <= last; ++n) out.push_back(n);
  return out;
}

// Takes only what is queued now: TryReceive gives null on an empty queue instead of waiting.
std::vector<int> Drain(EventQueue& queue) {
  std::vector<int> out;
  while (EventPtr event = queue.TryReceive()) out.push_back(NumberOf(*event));
  return out;
}

TEST(Hub, KeepsOnlyTheLatestEventsUpToTheLimit) {
  Hub hub(500);
  for (int n = 1; n <= 501; ++n) hub.Emit(Numbered(n));
  Subscription late = hub.Subscribe();
  // With room for 500, the 501st event pushes out number 1. The past arrives only as history, so
  // the new queue starts empty.
  EXPECT_EQ(Numbers(late.history), Range(2, 501));
  EXPECT_EQ(late.events->Size(), 0u);
}

TEST(Hub, StampsEventsWithoutTimeAndKeepsGivenOnes) {
  Hub hub(10);
  Subscription subscription = hub.Subscribe();
  // The explicit empty text replaces the time an Event gets on construction, which leaves the
  // stamping to the hub.
  Event unstamped{.timestamp = ""};
  Event stamped{.timestamp = "2020-01-01T00:00:00Z"};
  hub.Emit(unstamped);
  hub.Emit(stamped);

  auto first = subscription.events->TryReceive();
  auto second = subscription.events->TryReceive();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(first->timestamp.empty());
  EXPECT_EQ(second->timestamp, "2020-01-01T00:00:00Z");
  std::vector<EventPtr> history = hub.Subscribe().history;
  ASSERT_EQ(history.size(), 2u);
  // The queue and the history must show the same time, so the event is stamped once, before it is
  // handed to either.
  EXPECT_EQ(history[0]->timestamp, first->timestamp);
  EXPECT_EQ(history[1]->timestamp, "2020-01-01T00:00:00Z");
}

// A reader that takes every event from its queue on its own thread, so the
// test can wait until it has caught up.
class Reader {
 public:
  explicit Reader(std::shared_ptr<EventQueue> queue)
      : queue_(std::move(queue)), thread_([this] { Run(); }) {}
  // Close comes before join: it ends the blocking Receive in Run with null once the queue is
  // empty. Joining first would wait forever.
  ~Reader() {
    queue_->Close();
    thread_.join();
  }

  void WaitFor(std::size_t count) {
    // The predicate reads received_ under the lock that Run holds while adding to it. The 20
    // second limit turns a lost event into a failure instead of a hang.
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(20), [&] { return received_.size() >= count; }))
        << "leitor recebeu " << received_.size() << " de " << count;
  }
  std::vector<int> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void Run() {
    while (EventPtr event = queue_->Receive()) {
      std::lock_guard lock(mutex_);
      received_.push_back(NumberOf(*event));
      changed_.notify_all();
    }
  }

  std::shared_ptr<EventQueue> queue_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> received_;
  // Declared last because members are built in this order: Run starts at once and uses the queue,
  // the mutex, the condition and the vector.
  std::thread thread_;
};

TEST(Hub, ASubscriberThatNeverReadsLosesOnlyItsOwnEvents) {
  Hub hub(500);
  Subscription stuck = hub.Subscribe();
  Subscription reading = hub.Subscribe();
  Reader reader(reading.events);

  // Batches smaller than a queue, so the reading subscriber never overflows.
  for (int batch = 0; batch < 5; ++batch) {
    // Each batch has 40 events and a queue holds 64. Waiting for the reader after each batch keeps
    // its queue from filling up, while the stuck queue fills during the second batch.
    for (int n = batch * 40; n < (batch + 1) * 40; ++n) hub.Emit(Numbered(n));
    reader.WaitFor(static_cast<std::size_t>((batch + 1) * 40));
  }

  // A full queue drops the newcomer and keeps what it has, so the stuck subscriber holds the first
  // 64 events, 0 to 63.
  EXPECT_EQ(Drain(*stuck.events), Range(0, 63));
  EXPECT_EQ(reader.Received(), Range(0, 199));
  EXPECT_EQ(Numbers(hub.Subscribe().history), Range(0, 199));
  EXPECT_FALSE(stuck.events->Closed()) << "a full queue keeps its subscription";

  // Once it has room again, the stuck subscriber gets later events.
  hub.Emit(Numbered(200));
  EXPECT_EQ(Drain(*stuck.events), std::vector<int>{200});
}

TEST(Hub, EmitNeverWaitsForFullQueues) {
  Hub hub(500);
  std::vector<Subscription> stuck;
  for (int i = 0; i < 50; ++i) stuck.push_back(hub.Subscribe());
  std::thread emitter([&] {
    for (int n = 0; n < 20000; ++n) hub.Emit(Numbered(n));
  });
  // If Emit waited for room, this join would never return, since nobody reads the 50 queues.
  emitter.join();
  for (auto& subscription : stuck) EXPECT_EQ(subscription.events->Size(), EventQueue::kCapacity);
}

// Many subscribers join while another thread emits: each event reaches each
// subscriber once, either in its history copy or through its queue.
TEST(Hub, SubscribingWhileEmittingMissesAndRepeatsNothing) {
  constexpr int kEvents = 30000;
  constexpr int kSubscribers = 24;
  // With 500 the history rolls over during the run; with 30000 it can hold every event.
  for (std::size_t limit : {std::size_t{500}, std::size_t{kEvents}}) {
    Hub hub(limit);
    std::atomic<bool> started = false;
    std::vector<std::vector<int>> histories(kSubscribers), queued(kSubscribers);
    std::vector<std::thread> subscribers;
    for (int s = 0; s < kSubscribers; ++s) {
      // The index is captured by value because the loop goes on changing s. Each thread writes
      // only its own slot of histories and queued, which are read after the joins.
      subscribers.emplace_back([&, s] {
        while (!started) std::this_thread::yield();
        // Spread the subscriptions over the run.
        std::this_thread::sleep_for(std::chrono::microseconds(s * 700));
        Subscription subscription = hub.Subscribe();
        histories[s] = Numbers(subscription.history);
        while (EventPtr event = subscription.events->Receive()) queued[s].push_back(NumberOf(*event));
      });
    }
    std::thread emitter([&] {
      started = true;
      for (int n = 0; n < kEvents; ++n) hub.Emit(Numbered(n));
    });
    emitter.join();
    // Close follows the last Emit, so the queues already hold all they will get. It must precede
    // the joins, because the readers stop only when Receive returns null.
    hub.Close();
    for (auto& thread : subscribers) thread.join();

    for (int s = 0; s < kSubscribers; ++s) {
      SCOPED_TRACE("assinante " + std::to_string(s) + ", limite " + std::to_string(limit));
      const auto& history = histories[s];
      const auto& queue = queued[s];
      for (std::size_t i = 1; i < history.size(); ++i) ASSERT_EQ(history[i], history[i - 1] + 1);
      // Queues may have gaps, as events are dropped while one is full, so only rising order is
      // asked here. The history check above allows no gap.
      for (std::size_t i = 1; i < queue.size(); ++i) ASSERT_GT(queue[i], queue[i - 1]);
      // The first event after subscribing meets an empty queue, so it is
      // never dropped: it must follow the history copy exactly.
      const int next = history.empty() ? 0 : history.back() + 1;
      // An empty queue is right only for someone who subscribed after the last event: the history
      // then ends at 29999 and next is 30000.
      if (queue.empty()) {
        EXPECT_EQ(next, kEvents);
      } else {
        EXPECT_EQ(queue.front(), next);
      }
      // A history shorter than the limit has lost nothing yet, so it must begin with event 0.
      if (!history.empty() && history.size() < limit) {
        EXPECT_EQ(history.front(), 0);
      }
    }
  }
}

TEST(Hub, UnsubscribingTwiceClosesOnce) {
  Hub hub(10);
  Subscription leaving = hub.Subscribe();
  Subscription staying = hub.Subscribe();
  hub.Emit(Numbered(1));
  EXPECT_EQ(hub.SubscriberCount(), 2u);

  leaving.unsubscribe();
  leaving.unsubscribe();
  EXPECT_TRUE(leaving.events->Closed());
  EXPECT_EQ(hub.SubscriberCount(), 1u);

  hub.Emit(Numbered(2));
  // What was queued before the end is still readable; nothing arrives after.
  EXPECT_EQ(Drain(*leaving.events), std::vector<int>{1});
  // On a closed and drained queue Receive returns null at once instead of blocking.
  EXPECT_EQ(leaving.events->Receive(), nullptr);
  EXPECT_EQ(Drain(*staying.events), (std::vector<int>{1, 2}));
  EXPECT_FALSE(staying.events->Closed());
}

TEST(Hub, EndingASubscriptionWakesItsReader) {
  Hub hub(10);
  Subscription subscription = hub.Subscribe();
  std::atomic<bool> woke = false;
  std::thread reader([&] {
    EXPECT_EQ(subscription.events->Receive(), nullptr);
    woke = true;
  });
  // Gives the reader time to block in Receive. On a slow machine the next check still holds, as
  // nothing has been queued or closed yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(woke);
  subscription.unsubscribe();
  reader.join();
  EXPECT_TRUE(woke);
}

TEST(Hub, CloseWakesEveryReaderAndLaterSubscriptionsStartClosed) {
  Hub hub(10);
  std::vector<Subscription> subscriptions;
  for (int i = 0; i < 4; ++i) subscriptions.push_back(hub.Subscribe());
  std::vector<std::thread> readers;
  for (auto& subscription : subscriptions) {
    readers.emplace_back([queue = subscription.events] {
      EventPtr event;
      // Goes on after events and timeouts alike and leaves only on kClosed, so the joins below
      // prove that Close reached all four queues.
      while (queue->ReceiveFor(std::chrono::seconds(30), event) != EventQueue::ReceiveStatus::kClosed) {
      }
    });
  }
  hub.Emit(Numbered(1));
  hub.Close();
  for (auto& reader : readers) reader.join();

  // Emitting after Close still adds to the history, which is why the late subscriber sees both 1
  // and 2 although its queue is closed from the start.
  hub.Emit(Numbered(2));
  Subscription late = hub.Subscribe();
  EXPECT_TRUE(late.events->Closed());
  EXPECT_EQ(Numbers(late.history), (std::vector<int>{1, 2}));
  late.unsubscribe();
}

TEST(Hub, ReceiveForReportsTimeout) {
  Hub hub(10);
  Subscription subscription = hub.Subscribe();
  EventPtr event;
  EXPECT_EQ(subscription.events->ReceiveFor(std::chrono::milliseconds(10), event), EventQueue::ReceiveStatus::kTimeout);
  hub.Emit(Numbered(7));
  EXPECT_EQ(subscription.events->ReceiveFor(std::chrono::milliseconds(10), event), EventQueue::ReceiveStatus::kEvent);
  EXPECT_EQ(NumberOf(*event), 7);
}

TEST(Hub, SubscriptionsOutliveTheHub) {
  Subscription subscription;
  {
    auto hub = NewHub(5);
    subscription = hub->Subscribe();
    hub->Emit(Numbered(1));
  }
  EXPECT_TRUE(subscription.events->Closed());
  EXPECT_EQ(Drain(*subscription.events), std::vector<int>{1});
  // The hub is gone by now, so unsubscribe must work, even twice, without reaching back into it.
  subscription.unsubscribe();
  subscription.unsubscribe();
}

}  // namespace
}  // namespace zelvo::events
