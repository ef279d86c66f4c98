/*
 * Lends connections to transactions and runs a transaction again when the engine reports a
 * conflict. Transaction borrows a connection, RunOnce takes it through begin, work and commit or
 * rollback, and GiveBack returns it or drops it. The mutex guards the idle list and open_, which
 * counts idle connections, lent ones and those still being opened.
 */
#include "cloud_service/pooled_store.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace zelvo::cloud_service {
namespace {

// A transaction that lost a race to another one runs again this many times
// in all, with a short growing pause, before its error is reported.
constexpr int kTransactionAttempts = 6;

}  // namespace

PooledStore::PooledStore(int connections) : capacity_(std::max(1, connections)) {}

Result<std::unique_ptr<Connection>> PooledStore::Borrow() {
  std::unique_lock lock(mutex_);
  // Waits while all connections are lent and the pool is full; there is no time limit.
  idle_changed_.wait(lock, [&] { return !idle_.empty() || open_ < capacity_; });
  if (!idle_.empty()) {
    std::unique_ptr<Connection> connection = std::move(idle_.back());
    idle_.pop_back();
    return connection;
  }
  // The place is counted before the lock is released, so other threads can't open more than
  // capacity_ meanwhile. Connecting happens unlocked because it can be slow, and a failure gives
  // the place back and wakes one waiter.
  ++open_;
  lock.unlock();
  Result<std::unique_ptr<Connection>> connection = Connect();
  if (!connection) {
    lock.lock();
    --open_;
    idle_changed_.notify_one();
  }
  return connection;
}

void PooledStore::GiveBack(std::unique_ptr<Connection> connection) {
  {
    std::lock_guard lock(mutex_);
    if (connection) {
      idle_.push_back(std::move(connection));
    } else {
      // A null pointer stands for a dropped connection: its place becomes free for a new one.
      --open_;
    }
  }
  idle_changed_.notify_one();
}

Result<void> PooledStore::Probe() {
  std::unique_ptr<Connection> connection = ZELVO_TRY(Borrow());
  GiveBack(std::move(connection));
  return {};
}

Result<void> PooledStore::RunOnce(Connection& connection, TransactionMode mode, const Work& work,
                                  bool& connection_ok) {
  if (auto begun = connection.Execute(BeginStatement(mode)); !begun) {
    connection_ok = false;
    return Fail(begun.error());
  }
  Result<void> outcome = work(connection);
  if (outcome) {
    if (auto committed = connection.Execute("COMMIT"); !committed) {
      // A failed COMMIT has ended the transaction in both engines; a ROLLBACK
      // tells whether the connection still works.
      connection_ok = connection.Execute("ROLLBACK").has_value() || FailureOf(committed.error()) == StoreFailure::kRetry;
      return Fail(committed.error());
    }
    return {};
  }
  connection_ok = connection.Execute("ROLLBACK").has_value();
  return outcome;
}

// The work may run up to six times, so anything it changes outside the database must bear
// repeating.
Result<void> PooledStore::Transaction(TransactionMode mode, const Work& work) {
  for (int attempt = 1;; ++attempt) {
    std::unique_ptr<Connection> connection = ZELVO_TRY(Borrow());
    bool connection_ok = true;
    Result<void> outcome = RunOnce(*connection, mode, work, connection_ok);
    // Returned before the pause, so that a waiting transaction doesn't hold a connection others
    // could use.
    GiveBack(connection_ok ? std::move(connection) : nullptr);
    if (outcome || FailureOf(outcome.error()) != StoreFailure::kRetry || attempt == kTransactionAttempts) {
      return outcome;
    }
    // The pauses are 5, 20, 45, 80 and 125 ms, at most 275 ms in all.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt * attempt));
  }
}

}  // namespace zelvo::cloud_service
