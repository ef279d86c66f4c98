/*
 * Keeps one shared pointer per thread and hands out copies of it, so a session obtained from
 * ActiveWriteSession stays alive for its holder even after the slot is cleared.
 */
#include "utils/active_write_session.hpp"

#include <utility>

namespace zelvo::utils {
namespace {

thread_local std::shared_ptr<WriteSession> active_write_session;

}  // namespace

void SetActiveWriteSession(std::shared_ptr<WriteSession> session) { active_write_session = std::move(session); }

void ClearActiveWriteSession() { active_write_session.reset(); }

std::shared_ptr<WriteSession> ActiveWriteSession() { return active_write_session; }

ActiveWriteSessionScope::ActiveWriteSessionScope(std::shared_ptr<WriteSession> session) {
  SetActiveWriteSession(std::move(session));
}

// Empties the slot instead of putting back an earlier session, so once an inner scope ends, an
// outer one has no active session either.
ActiveWriteSessionScope::~ActiveWriteSessionScope() { ClearActiveWriteSession(); }

}  // namespace zelvo::utils
