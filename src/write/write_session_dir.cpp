// EnsureDir: the decisions for a folder the caller wants to exist.
#include "utils/confined_writes.hpp"
#include "utils/paths.hpp"
#include "write/managed_fs.hpp"
#include "write/protected_path.hpp"
#include "write/renamed_path.hpp"
#include "write/write_session.hpp"
#include "write/writer.hpp"

namespace zelvo::write {

// Follows an earlier rename first, then picks a handler by what stands at the resulting path. A
// file and anything that is neither file nor folder share the last handler. ErrSkipped comes back
// when the answer is to preserve.
Result<void> WriteSession::EnsureDir(const std::string& requested, bool force) {
  const std::string path = ApplyAlias(requested);
  const bool is_protected = IsProtected(path);
  // Must precede KindOf, which follows links and would report what the link points to.
  ZELVO_TRY(utils::RefuseLinks(path));
  switch (managed_fs::KindOf(path)) {
    case managed_fs::PathKind::Absent:
      return CreateDirectory(path);
    case managed_fs::PathKind::Directory:
      return HandleExistingDirectory(path, is_protected, force);
    case managed_fs::PathKind::File:
    case managed_fs::PathKind::Other:
      break;
  }
  return HandleFileWhereDirectoryWanted(path, is_protected, force);
}

// An absent folder is no conflict, so no strategy is chosen and nobody is asked, even in a
// protected area.
Result<void> WriteSession::CreateDirectory(const std::string& path) {
  if (options_.dry_run) {
    Record(path, {StrategyAppend, "dry-run-create-directory"});
    return {};
  }
  ZELVO_TRY(utils::EnsureDir(path));
  Record(path, {StrategyAppend, "create-directory"});
  return {};
}

Result<void> WriteSession::HandleExistingDirectory(const std::string& path, bool is_protected, bool force) {
  const WriteStrategy strategy = ZELVO_TRY(ChooseStrategy(Conflict::DirectoryExists, path, is_protected, force));
  // A rename leaves the old folder alone and succeeds, since the caller can go on writing and its
  // files are redirected.
  if (strategy == StrategyRename) return CreateRenamedDirectory(path);
  if (strategy == StrategyPreserve) {
    Record(path, {StrategyPreserve, "preserve-directory"});
    // The entry is recorded before the failure is returned, so the manifest shows the skipped
    // folder too.
    return Fail(ErrSkipped);
  }
  // Every remaining strategy, replace included, keeps the folder and its contents. Nothing on disk
  // changes, which is why there is neither a backup nor a separate dry-run case.
  Record(path, {StrategyMerge, "merge-directory"});
  return {};
}

Result<void> WriteSession::HandleFileWhereDirectoryWanted(const std::string& path, bool is_protected, bool force) {
  const WriteStrategy strategy =
      ZELVO_TRY(ChooseStrategy(Conflict::FileWhereDirectoryWanted, path, is_protected, force));
  if (strategy == StrategyPreserve) {
    Record(path, {StrategyPreserve, "directory-conflict-preserved"});
    return Fail(ErrSkipped);
  }
  if (strategy == StrategyRename) {
    if (options_.dry_run) {
      Record(path, {StrategyRename, "dry-run-create-renamed-directory"});
      return {};
    }
    return CreateRenamedDirectory(path);
  }
  if (strategy == StrategyReplace) {
    if (options_.dry_run) {
      Record(path, {StrategyReplace, "dry-run-replace-file-with-directory"});
      return {};
    }
    // A failed backup returns here, with the file still in place and no entry recorded.
    const std::string backup = ZELVO_TRY(Backup(path));
    ZELVO_TRY(managed_fs::ReplaceFileWithDirectory(path));
    // The empty string fills the checksum's position, since a folder has none.
    Record(path, {StrategyReplace, "replace-file-with-directory", "", backup});
    return {};
  }
  // Any other answer leaves the file where it is and records nothing.
  return {};
}

Result<void> WriteSession::CreateRenamedDirectory(const std::string& path) {
  // Picked before the dry-run test, so a dry run can name the folder it would create: with
  // "hooks.zelvo-new-1" taken, "hooks" gives "hooks.zelvo-new-2".
  const std::string target = NextRenamedPath(path);
  if (options_.dry_run) {
    Record(path, {StrategyRename, "dry-run-create-renamed-directory", "", "", target});
    return {};
  }
  ZELVO_TRY(utils::EnsureDir(target));
  // Added only once the folder exists. From here on a write to "hooks/a.sh" lands in the new
  // folder; a dry run adds no alias, so its later entries keep the original path.
  AddAlias(path, target);
  Record(path, {StrategyRename, "create-renamed-directory", "", "", target});
  return {};
}

}  // namespace zelvo::write
