// The threads on which the bridge runs what may block: route handlers (a
// cloud call, a status probe) and the install and bootstrap runs. A task
// never waits for a free thread: an idle one takes it, else a new one is
// started, up to a ceiling above which tasks queue. Threads left idle for a
// while end; every thread belongs to the pool and is joined by it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvo::http {

class WorkerPool {
 public:
  using Clock = std::chrono::steady_clock;

  WorkerPool(std::size_t max_threads, std::chrono::milliseconds idle_limit);
  // Stops the pool and joins every thread, however long their tasks take.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs the task on a pool thread; false once the pool is stopping.
  bool Run(std::function<void()> task);

  // Takes no more tasks, drops the queued ones, and waits until the running
  // ones have ended or the deadline passes; true when every thread has been
  // joined.
  bool Stop(Clock::time_point deadline);

  std::size_t Threads() const;

 private:
  void Work(std::list<std::thread>::iterator self);
  void JoinFinishedLocked(std::unique_lock<std::mutex>& lock);

  const std::size_t maxThreads_;
  const std::chrono::milliseconds idleLimit_;
  mutable std::mutex mutex_;
  std::condition_variable taskReady_;
  std::condition_variable threadEnded_;
  std::deque<std::function<void()>> tasks_;
  std::list<std::thread> threads_;
  // Threads whose loop has returned, waiting to be joined.
  std::vector<std::list<std::thread>::iterator> finished_;
  std::size_t idle_ = 0;
  std::size_t live_ = 0;
  bool stopping_ = false;
};

}  // namespace zelvo::http
