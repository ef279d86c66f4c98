/*
 * Routes a configuration write to the thread's active session when there is one, and otherwise
 * creates the parent folder and writes the file atomically.
 */
#include "utils/config_file_write.hpp"

#include "utils/active_write_session.hpp"
#include "utils/files.hpp"
#include "utils/managed_write.hpp"
#include "utils/paths.hpp"

namespace zelvo::utils {

Result<void> WriteConfigFileIfMissing(const std::string& path, std::string_view content, bool force) {
  if (ActiveWriteSession()) return WriteFileIfMissing(path, content, force);
  // Keeping an existing file counts as success, so the result does not tell whether anything was
  // written.
  if (!force && PathExists(path)) return {};
  ZELVO_TRY(EnsureParent(path));
  return WriteFileAtomic(path, content);
}

}  // namespace zelvo::utils
