/*
 * Counts a connection as active before its detached thread starts and takes it off once served;
 * shutdown sleeps until the count is zero or the limit passes.
 */
#include "studio/connection_threads.hpp"

#include <system_error>
#include <thread>

namespace zelvo::studio {

ConnectionThreads::ConnectionThreads(std::chrono::milliseconds shutdown_limit) : shutdown_limit_(shutdown_limit) {}

void ConnectionThreads::enqueue(std::function<void()> serve) {
  // The closure keeps its own reference, so a thread that finishes after this object is gone still
  // has a counter.
  auto counter = counter_;
  {
    std::lock_guard lock(counter->mutex);
    ++counter->active;
  }
  auto finished = [counter] {
    std::lock_guard lock(counter->mutex);
    if (--counter->active == 0) counter->idle.notify_all();
  };
  // Shared so that the catch branch can still run the task when no thread took it.
  auto task = std::make_shared<std::function<void()>>(std::move(serve));
  try {
    std::thread([task, finished] {
      (*task)();
      finished();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: serving here delays the next accept, but the
    // connection is still answered and closed.
    (*task)();
    finished();
  }
}

void ConnectionThreads::shutdown() {
  std::unique_lock lock(counter_->mutex);
  counter_->idle.wait_for(lock, shutdown_limit_, [this] { return counter_->active == 0; });
}

std::size_t ConnectionThreads::Active() const {
  std::lock_guard lock(counter_->mutex);
  return counter_->active;
}

}  // namespace zelvo::studio
