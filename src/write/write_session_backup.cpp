// Backups: the previous content of whatever a session replaces is copied
// under <project>/.zelvo/backups/<stamp>/ before anything is changed. The
// backups folder is private to its owner and each copy keeps its mode.
#include <fmt/format.h>

#include "utils/clean_path.hpp"
#include "utils/confined_writes.hpp"
#include "utils/paths.hpp"
#include "write/backup_location.hpp"
#include "write/managed_fs.hpp"
#include "write/renamed_path.hpp"
#include "write/write_session.hpp"

namespace zelvo::write {

Result<std::string> WriteSession::Backup(const std::string& path) {
  const std::string source = ZELVO_TRY(utils::AbsolutePath(path));
  const std::string backups = BackupsRoot(options_.project_dir);
  // Replacing a folder that holds the backups would delete the copy with it.
  if (managed_fs::IsWithin(backups, source)) {
    return Fail(Errorf("não é possível substituir {}: a pasta contém os backups do Zelvo ({})", path, backups));
  }
  utils::ConfineWrites in_project(options_.project_dir);
  const std::string stamp_dir = utils::JoinPath(backups, utils::FormatFolderStamp(started_at_));
  std::string destination = utils::JoinPath(stamp_dir, BackupRelativePart(options_.project_dir, source));
  // A path replaced twice in one session keeps its first copy, which holds
  // the content from before the session.
  if (managed_fs::KindOf(destination) != managed_fs::PathKind::Absent) destination = NextRenamedPath(destination);
  // Backups hold copies of private files (tokens in a config.toml).
  auto copied = managed_fs::MakePrivateDir(backups);
  if (copied) copied = managed_fs::CopyTree(source, destination);
  if (!copied) return Fail(Wrap(copied.error(), fmt::format("backup de {} falhou: %w", path)));
  return destination;
}

}  // namespace zelvo::write
