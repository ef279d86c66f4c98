/*
 * Serialises runs on one folder with a non-blocking flock that is retried until a deadline. The
 * descriptor inside SyncLock is the lock itself, so the caller must keep the returned object alive
 * for the whole run.
 */
#include "workspace/sync_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "workspace/folder_write.hpp"

namespace zelvo::workspace {

SyncLock::~SyncLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

Result<SyncLock> SyncLock::Acquire(const std::string& root, bool exclusive, std::chrono::milliseconds wait) {
  const std::string path = utils::JoinPath(root, kLockFile);
  // The same checks as every write below the folder: no link on the way.
  ZELVO_TRY(CheckFoldersInFolder(root, kLockFile));
  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
  // The folder must exist before open can create the file in it, and it is made only after the
  // link check above.
  if (exclusive) {
    ZELVO_TRY(utils::EnsureDir(utils::JoinPath(root, ".zelvo")));
    flags |= O_CREAT;
  }
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    // Without a lock file a shared caller gets an empty lock that holds nothing.
    if (!exclusive && errno == ENOENT) return SyncLock();
    return Fail(Errorf("não foi possível abrir o bloqueio de sincronização {}: {}", path, utils::SystemReason(errno)));
  }
  // Owning the descriptor from here on closes it on each failure return below.
  SyncLock lock(fd);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return Fail(Errorf("não foi possível bloquear {}: {}", path, utils::SystemReason(errno)));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return Fail(Errorf("outra sincronização desta pasta está em andamento ({}); tente novamente quando ela terminar",
                         root));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return lock;
}

}  // namespace zelvo::workspace
