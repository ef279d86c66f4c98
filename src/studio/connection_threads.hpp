// The bridge's task queue: every accepted connection is served on a thread
// of its own, so long-lived event streams never keep other requests waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include <httplib.h>

namespace zelvo::studio {

class ConnectionThreads final : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(std::chrono::milliseconds shutdown_limit);

  void enqueue(std::function<void()> serve) override;
  // Waits for the connections still being served, at most the shutdown
  // limit; those still open afterwards run on until the process ends.
  void shutdown() override;

  std::size_t Active() const;

 private:
  // Shared with the connection threads, which may outlive the queue.
  struct Counter {
    mutable std::mutex mutex;
    std::condition_variable idle;
    std::size_t active = 0;
  };

  std::shared_ptr<Counter> counter_ = std::make_shared<Counter>();
  std::chrono::milliseconds shutdown_limit_;
};

}  // namespace zelvo::studio
