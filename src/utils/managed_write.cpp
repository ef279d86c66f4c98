/*
 * Creates folders and files through the active write session when there is one, and directly
 * through managed_fs otherwise. EnsureWritableDir builds on EnsureManagedDir and turns its
 * ErrSkipped into a plain false, passing other errors on.
 */
#include "utils/managed_write.hpp"

#include "utils/active_write_session.hpp"
#include "utils/clean_path.hpp"
#include "utils/managed_fs.hpp"

namespace zelvo::utils {

Result<void> EnsureManagedDir(const std::string& path, bool force) {
  if (auto session = ActiveWriteSession()) return session->EnsureDir(path, force);
  return managed_fs::MakeDirs(path);
}

Result<void> WriteFileIfMissing(const std::string& path, std::string_view content, bool force) {
  if (auto session = ActiveWriteSession()) return session->WriteFile(path, content, force);
  // Without a session, an existing path of whatever kind is left alone and counts as success
  // unless force is set.
  if (!force && managed_fs::KindOf(path) != managed_fs::PathKind::Absent) return {};
  ZELVO_TRY(managed_fs::MakeDirs(DirName(path)));
  return managed_fs::WriteNewFile(path, content);
}

Result<bool> EnsureWritableDir(const std::string& path, bool force) {
  auto ensured = EnsureManagedDir(path, force);
  if (ensured) return true;
  if (Is(ensured.error(), ErrSkipped)) return false;
  return Fail(ensured.error());
}

}  // namespace zelvo::utils
