/*
 * Tries the project folder's lock with no wait and rewords only the already-locked error; other
 * failures reach the caller unchanged.
 */
#include "cmd/project_lock.hpp"

#include <chrono>

namespace zelvo::cmd {

Result<utils::FolderLock> LockProjectForSetup(const std::string& project) {
  auto lock = utils::LockFolder(project, std::chrono::milliseconds{0});
  if (!lock && Is(lock.error(), utils::ErrLocked)) {
    return Fail(Errorf("outro zelvo init ou repair já está em execução em {}; aguarde ele terminar e rode de novo",
                       project));
  }
  return lock;
}

}  // namespace zelvo::cmd
