// WriteFile: the decisions for a file the caller wants to write.
#include <sys/stat.h>

#include <cerrno>

#include <fmt/format.h>

#include "utils/clean_path.hpp"
#include "utils/confined_writes.hpp"
#include "utils/digest.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "write/managed_fs.hpp"
#include "write/merged_text.hpp"
#include "write/protected_path.hpp"
#include "write/renamed_path.hpp"
#include "write/write_session.hpp"

namespace zelvo::write {
namespace {

// A file the session just created has the session's mode for new files;
// the caller may want it closer (a file holding account data).
Result<void> GiveNewFileMode(const std::string& path, mode_t mode) {
  struct stat info {};
  // A missing path or a folder is passed over as a success: the write may have ended without a
  // regular file there, and that is not an error of this step.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  if (::chmod(path.c_str(), mode) != 0) {
    return Fail(Errorf("chmod {}: {}", path, utils::SystemReason(errno)));
  }
  return {};
}

// A file that cannot be read counts as different, so it goes on to a decision instead of being
// recorded as unchanged.
bool HoldsExactly(const std::string& path, std::string_view content) {
  auto existing = utils::ReadFileText(path);
  return existing && *existing == content;
}

}  // namespace

Result<std::string> WriteSession::WriteFile(const std::string& requested, std::string_view content, bool force) {
  // Judged on the path asked for, before the alias. If "/v/Projects" in the vault "/v" was renamed
  // to "/v/Projects.zelvo-new-1", the new name no longer contains "/Projects/", and a file aimed
  // at the old folder would lose its protection.
  const bool is_protected = IsProtected(requested);
  const std::string path = ApplyAlias(requested);
  ZELVO_TRY(WriteResolved(path, content, is_protected, force));
  // This is the aliased path even when the content was preserved or went to a renamed copy; the
  // manifest entry tells what happened.
  return path;
}

Result<std::string> WriteSession::WriteConfigFile(const std::string& path, std::string_view content, bool force,
                                                  std::optional<mode_t> new_file_mode) {
  // Has to be read before the write, after which a created file would look like an existing one.
  const bool is_new = !utils::PathExists(path);
  const std::string landed = ZELVO_TRY(WriteFile(path, content, force));
  if (is_new && new_file_mode && !options_.dry_run) ZELVO_TRY(GiveNewFileMode(landed, *new_file_mode));
  return landed;
}

// Updates an existing file without choosing a strategy, so neither the resolver nor the
// protected-area confirmation takes part. Only when no file stands there does the usual decision
// path run.
Result<std::string> WriteSession::WriteOwnedParts(const std::string& requested, std::string_view content) {
  const std::string path = ApplyAlias(requested);
  ZELVO_TRY(utils::RefuseLinks(path));
  if (managed_fs::KindOf(path) != managed_fs::PathKind::File) {
    // Covers an absent path, a folder and special files. Force is off, so a conflict here is not
    // settled by the caller's wish.
    ZELVO_TRY(WriteResolved(path, content, IsProtected(requested), false));
    return path;
  }
  const std::string checksum = utils::SHA256Hex(content);
  // Tested before the safe flag, so an identical file reads "unchanged" in a safe session as well,
  // and no backup is made for it.
  if (HoldsExactly(path, content)) {
    Record(path, {StrategyPreserve, "unchanged", checksum});
  } else if (options_.safe) {
    // The checksum is that of the proposed content, not of the file that stays.
    Record(path, {StrategyPreserve, "preserve-existing", checksum});
  } else if (options_.dry_run) {
    Record(path, {StrategyMerge, "dry-run-merge-owned", checksum});
  } else {
    // Only zelvo's own part differs: the rest of the file is kept as it was.
    const std::string backup = ZELVO_TRY(Backup(path));
    ZELVO_TRY(utils::WriteFileAtomic(path, content, 0644));
    Record(path, {StrategyMerge, "merge-owned", checksum, backup});
  }
  return path;
}

// `path` is what the caller asked for, after folder aliasing.
Result<void> WriteSession::WriteResolved(const std::string& path, std::string_view content, bool is_protected,
                                         bool force) {
  // Before anything is examined: a link counts neither as absent nor as the
  // file it points to.
  ZELVO_TRY(utils::RefuseLinks(path));
  // Only an absent path is written without a decision. A file that differs and a special file both
  // leave the switch and go to WriteOverFile.
  switch (managed_fs::KindOf(path)) {
    case managed_fs::PathKind::Absent:
      return CreateFile(path, content);
    case managed_fs::PathKind::Directory:
      return WriteOverDirectory(path, content, is_protected, force);
    case managed_fs::PathKind::File:
      // Spares the user a question, and the disk a backup, when the write would change nothing.
      if (HoldsExactly(path, content)) {
        Record(path, {StrategyPreserve, "unchanged", utils::SHA256Hex(content)});
        return {};
      }
      break;
    case managed_fs::PathKind::Other:
      break;
  }
  return WriteOverFile(path, content, is_protected, force);
}

Result<void> WriteSession::CreateFile(const std::string& path, std::string_view content) {
  if (options_.dry_run) {
    Record(path, {StrategyAppend, "dry-run-create-file", utils::SHA256Hex(content)});
    return {};
  }
  // Parents are created directly, not through the session's own EnsureDir, so they raise no
  // conflict and get no manifest entry.
  ZELVO_TRY(utils::EnsureDir(utils::DirName(path)));
  ZELVO_TRY(managed_fs::WriteNewFile(path, content));
  Record(path, {StrategyAppend, "create-file", utils::SHA256Hex(content)});
  return {};
}

// Settles the strategy first and touches the disk afterwards. Replace is handled here, merge and
// append share one method, rename writes a sibling, and whatever is left preserves the file.
Result<void> WriteSession::WriteOverFile(const std::string& path, std::string_view content, bool is_protected,
                                         bool force) {
  const WriteStrategy strategy = ZELVO_TRY(ChooseStrategy(Conflict::FileDiffers, path, is_protected, force));
  if (strategy == StrategyReplace) {
    if (options_.dry_run) {
      Record(path, {StrategyReplace, "dry-run-replace", utils::SHA256Hex(content)});
      return {};
    }
    // The old content must be copied before the next line overwrites it; if the copy fails, the
    // file stays as it was.
    const std::string backup = ZELVO_TRY(Backup(path));
    ZELVO_TRY(utils::WriteFileAtomic(path, content, 0644));
    Record(path, {StrategyReplace, "replace", utils::SHA256Hex(content), backup});
    return {};
  }
  if (strategy == StrategyMerge || strategy == StrategyAppend) return MergeIntoFile(path, content, strategy);
  if (strategy == StrategyRename) return WriteRenamedCopy(path, content);
  Record(path, {StrategyPreserve, "preserve-existing", utils::SHA256Hex(content)});
  return {};
}

// Merge and append produce the same text; only the strategy and action in the record differ. The
// action is the strategy's own name, with "dry-run-" in front when nothing is written.
Result<void> WriteSession::MergeIntoFile(const std::string& path, std::string_view content,
                                         const WriteStrategy& strategy) {
  const std::string& action = strategy.String();
  if (options_.dry_run) {
    Record(path, {strategy, "dry-run-" + action, utils::SHA256Hex(content)});
    return {};
  }
  // The backup comes first: it also refuses what is not a plain file, which
  // must not be read (a pipe would block).
  const std::string backup = ZELVO_TRY(Backup(path));
  const std::string existing = ZELVO_TRY(utils::ReadFileText(path));
  // When the file already contains the content, the merged text equals the old one; the file is
  // still backed up, rewritten and recorded under the same action.
  const std::string merged = MergedText(existing, content);
  ZELVO_TRY(utils::WriteFileAtomic(path, merged, 0644));
  // The checksum covers the whole merged file. The dry run above never reads the file, so its
  // entry carries the checksum of the addition alone.
  Record(path, {strategy, action, utils::SHA256Hex(merged), backup});
  return {};
}

Result<void> WriteSession::WriteOverDirectory(const std::string& path, std::string_view content,
                                              bool is_protected, bool force) {
  const WriteStrategy strategy =
      ZELVO_TRY(ChooseStrategy(Conflict::DirectoryWhereFileWanted, path, is_protected, force));
  if (strategy == StrategyReplace) {
    if (options_.dry_run) {
      Record(path, {StrategyReplace, "dry-run-replace-directory-with-file", utils::SHA256Hex(content)});
      return {};
    }
    // Copies the whole folder first, because the swap removes everything in it. Backup also
    // refuses a folder that holds the backups, which ends the call before anything is lost.
    const std::string backup = ZELVO_TRY(Backup(path));
    ZELVO_TRY(managed_fs::ReplaceDirectoryWithFile(path, content));
    Record(path, {StrategyReplace, "replace-directory-with-file", utils::SHA256Hex(content), backup});
    return {};
  }
  if (strategy == StrategyRename) return WriteRenamedCopy(path, content);
  // Merge and append end here too: text cannot be merged into a folder, so the folder stays.
  Record(path, {StrategyPreserve, "file-directory-conflict-preserved", utils::SHA256Hex(content)});
  return {};
}

// Leaves the original untouched and writes the content beside it. No alias is added, unlike for
// folders, so a second write to the same path is decided anew and, if renamed again, gets the next
// free counter.
Result<void> WriteSession::WriteRenamedCopy(const std::string& path, std::string_view content) {
  const std::string target = NextRenamedPath(path);
  if (options_.dry_run) {
    Record(path, {StrategyRename, "dry-run-create-renamed", utils::SHA256Hex(content), "", target});
    return {};
  }
  ZELVO_TRY(utils::EnsureDir(utils::DirName(target)));
  ZELVO_TRY(managed_fs::WriteNewFile(target, content));
  // The empty string stands for the backup, as nothing was replaced; the target is the only place
  // where the new name is kept.
  Record(path, {StrategyRename, "create-renamed", utils::SHA256Hex(content), "", target});
  return {};
}

}  // namespace zelvo::write
