// The part both engines share: a pool of connections, each lent to one
// transaction at a time, and the run-again rule for transactions the engine
// refused for a conflict with another one.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "cloud_service/store.hpp"

namespace zelvo::cloud_service {

class PooledStore : public Store {
 public:
  Result<void> Transaction(TransactionMode mode, const Work& work) override;
  // Opens one connection and returns it to the pool: a store that cannot be
  // reached is reported when the server starts, not at its first request.
  Result<void> Probe();

 protected:
  explicit PooledStore(int connections);
  virtual Result<std::unique_ptr<Connection>> Connect() = 0;
  virtual std::string_view BeginStatement(TransactionMode mode) const = 0;
  // Lends an idle connection (or opens one, up to the pool's size) and takes
  // it back; a connection that failed to end its transaction is closed.
  Result<std::unique_ptr<Connection>> Borrow();
  void GiveBack(std::unique_ptr<Connection> connection);

 private:
  Result<void> RunOnce(Connection& connection, TransactionMode mode, const Work& work, bool& connection_ok);

  std::mutex mutex_;
  std::condition_variable idle_changed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;
  const int capacity_;
};

}  // namespace zelvo::cloud_service
