#include "http/worker_pool.hpp"

#include <system_error>

namespace zelvo::http {

WorkerPool::WorkerPool(std::size_t max_threads, std::chrono::milliseconds idle_limit)
    : maxThreads_(max_threads), idleLimit_(idle_limit) {}

WorkerPool::~WorkerPool() {
  Stop(Clock::time_point::max());
}

bool WorkerPool::Run(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (stopping_) return false;
  JoinFinishedLocked(lock);
  tasks_.push_back(std::move(task));
  if (idle_ >= tasks_.size() || live_ >= maxThreads_) {
    taskReady_.notify_one();
    return true;
  }
  threads_.emplace_back();
  auto self = std::prev(threads_.end());
  try {
    *self = std::thread([this, self] { Work(self); });
    ++live_;
  } catch (const std::system_error&) {
    // No thread to be had: the task waits for one of the running threads,
    // or, with none, is run here so that it is never lost.
    threads_.erase(self);
    if (live_ == 0) {
      auto run_here = std::move(tasks_.back());
      tasks_.pop_back();
      lock.unlock();
      run_here();
    }
  }
  return true;
}

void WorkerPool::Work(std::list<std::thread>::iterator self) {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    const bool woken =
        taskReady_.wait_for(lock, idleLimit_, [this] { return stopping_ || !tasks_.empty(); });
    --idle_;
    if (!woken || tasks_.empty()) break;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // what the task held goes before the pool is told it ended
    lock.lock();
  }
  --live_;
  finished_.push_back(self);
  threadEnded_.notify_all();
}

void WorkerPool::JoinFinishedLocked(std::unique_lock<std::mutex>& lock) {
  while (!finished_.empty()) {
    auto ended = finished_.back();
    finished_.pop_back();
    std::thread thread = std::move(*ended);
    threads_.erase(ended);
    lock.unlock();
    thread.join();  // its loop has returned: this is immediate
    lock.lock();
  }
}

bool WorkerPool::Stop(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  tasks_.clear();
  taskReady_.notify_all();
  while (live_ > 0) {
    if (deadline == Clock::time_point::max()) {
      threadEnded_.wait(lock);
    } else if (threadEnded_.wait_until(lock, deadline) == std::cv_status::timeout) {
      break;
    }
  }
  JoinFinishedLocked(lock);
  return live_ == 0;
}

std::size_t WorkerPool::Threads() const {
  std::lock_guard lock(mutex_);
  return live_;
}

}  // namespace zelvo::http
