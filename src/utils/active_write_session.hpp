// The active write session: the one the managed entry points
// (EnsureManagedDir, WriteFileIfMissing) use while a command writes.
//
// The slot is per thread. Terminal commands open, use and clear their
// session on the main thread; the studio bridge runs each operation on its
// caller's thread, so two operations served at once each see only their own
// session and a writer without a session never picks up another's.
#pragma once

#include <memory>

#include "utils/write_session.hpp"

namespace zelvo::utils {

void SetActiveWriteSession(std::shared_ptr<WriteSession> session);
void ClearActiveWriteSession();
// Null when no session is active on this thread.
std::shared_ptr<WriteSession> ActiveWriteSession();

// Makes a session active for the lifetime of the scope and clears the slot
// on every way out (returns, errors, exceptions).
class ActiveWriteSessionScope {
 public:
  explicit ActiveWriteSessionScope(std::shared_ptr<WriteSession> session);
  ~ActiveWriteSessionScope();
  ActiveWriteSessionScope(const ActiveWriteSessionScope&) = delete;
  ActiveWriteSessionScope& operator=(const ActiveWriteSessionScope&) = delete;
};

}  // namespace zelvo::utils
