/*
 * Checks that blocked tasks do not delay a later one, that idle threads end and that Stop keeps to
 * its deadline. Promises hold tasks at a known point, so the blocking does not depend on sleeps.
 */
#include "http/worker_pool.hpp"

#include <atomic>
#include <future>

#include <gtest/gtest.h>

namespace zelvo::http {
namespace {

using namespace std::chrono_literals;

TEST(WorkerPool, BlockedTasksNeverHoldTheNextOne) {
  WorkerPool pool(8, 1000ms);
  std::promise<void> release;
  // One promise releases all three tasks, as each holds its own copy of the shared future.
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.Run([released] { released.wait(); }));
  std::promise<void> ran;
  ASSERT_TRUE(pool.Run([&ran] { ran.set_value(); }));
  EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
  release.set_value();
  EXPECT_TRUE(pool.Stop(WorkerPool::Clock::now() + 5s));
  EXPECT_EQ(pool.Threads(), 0u);
  EXPECT_FALSE(pool.Run([] {}));
}

TEST(WorkerPool, StopGivesUpAtTheDeadlineAndIdleThreadsEnd) {
  WorkerPool pool(2, 50ms);
  std::atomic<int> done{0};
  for (int i = 0; i < 10; ++i) pool.Run([&done] { ++done; });
  const auto until = WorkerPool::Clock::now() + 5s;
  while (done < 10 && WorkerPool::Clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(done.load(), 10);
  while (pool.Threads() > 0 && WorkerPool::Clock::now() < until) std::this_thread::sleep_for(5ms);
  // Stop has not been called yet, so the threads ended because they were idle.
  EXPECT_EQ(pool.Threads(), 0u);

  std::promise<void> release;
  std::promise<void> started;
  pool.Run([&started, future = release.get_future().share()] {
    started.set_value();
    future.wait();
  });
  // The task is certainly running from here on, so the short Stop below has something to give up
  // on.
  started.get_future().wait();
  EXPECT_FALSE(pool.Stop(WorkerPool::Clock::now() + 50ms));
  release.set_value();
  // Stop may be called again after giving up. Once the task is released, it succeeds.
  EXPECT_TRUE(pool.Stop(WorkerPool::Clock::now() + 5s));
}

}  // namespace
}  // namespace zelvo::http
