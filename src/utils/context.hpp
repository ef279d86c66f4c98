// A cancellation context: a stop flag that can be waited on. Operations that
// start processes or wait for the network take one; cancelling it stops them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zelvo {

class Context {
 public:
  // A context that is never cancelled unless Cancel is called.
  static std::shared_ptr<Context> Background() { return std::make_shared<Context>(); }

  void Cancel() {
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    changed_.notify_all();
  }

  bool Cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

  // Waits until cancelled or until the time passed; true when cancelled.
  template <class Rep, class Period>
  bool WaitFor(std::chrono::duration<Rep, Period> timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return cancelled_; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool cancelled_ = false;
};

using ContextPtr = std::shared_ptr<Context>;

}  // namespace zelvo
