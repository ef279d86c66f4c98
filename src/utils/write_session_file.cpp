// WriteFile: the decisions for a file the caller wants to write.
#include <fmt/format.h>

#include "utils/clean_path.hpp"
#include "utils/confined_writes.hpp"
#include "utils/files.hpp"
#include "utils/managed_fs.hpp"
#include "utils/merged_text.hpp"
#include "utils/protected_path.hpp"
#include "utils/renamed_path.hpp"
#include "utils/digest.hpp"
#include "utils/write_session.hpp"

namespace zelvo::utils {
namespace {

// A file that cannot be read counts as different, so WriteFile goes on to choose a strategy
// instead of reporting it unchanged.
bool HoldsExactly(const std::string& path, std::string_view content) {
  auto existing = ReadFileText(path);
  return existing && *existing == content;
}

}  // namespace

Result<void> WriteSession::WriteFile(const std::string& requested, std::string_view content, bool force) {
  // Protection is judged on the name the caller asked for, before the alias is applied; every
  // later step works on the aliased path.
  const bool is_protected = IsProtected(requested);
  const std::string path = ApplyAlias(requested);
  // Before anything is examined: a link counts neither as absent nor as the
  // file it points to.
  ZELVO_TRY(RefuseLinks(path));
  switch (managed_fs::KindOf(path)) {
    case managed_fs::PathKind::Absent:
      return CreateFile(path, content);
    case managed_fs::PathKind::Directory:
      return WriteOverDirectory(path, content, is_protected, force);
    case managed_fs::PathKind::File:
      if (HoldsExactly(path, content)) {
        // Identical content ends here before any strategy is chosen, so even `force` causes no
        // rewrite and no backup.
        Record(path, {StrategyPreserve, "unchanged", SHA256Hex(content)});
        return {};
      }
      break;
    // What is neither a file nor a folder is not read for comparison; it takes the same route as a
    // file that differs.
    case managed_fs::PathKind::Other:
      break;
  }
  return WriteOverFile(path, content, is_protected, force);
}

// The entry is recorded after the write, so a failed step returns its error and leaves no
// "create-file" entry behind. The other writing branches keep the same order.
Result<void> WriteSession::CreateFile(const std::string& path, std::string_view content) {
  if (options_.DryRun) {
    Record(path, {StrategyAppend, "dry-run-create-file", SHA256Hex(content)});
    return {};
  }
  ZELVO_TRY(managed_fs::MakeDirs(DirName(path)));
  ZELVO_TRY(managed_fs::WriteNewFile(path, content));
  Record(path, {StrategyAppend, "create-file", SHA256Hex(content)});
  return {};
}

Result<void> WriteSession::WriteOverFile(const std::string& path, std::string_view content, bool is_protected,
                                         bool force) {
  // The strategy is chosen before the dry-run test, so a dry run goes through the same choice as a
  // real one and records it under a "dry-run-" action.
  const WriteStrategy strategy = ZELVO_TRY(ChooseStrategy(Conflict::FileDiffers, path, is_protected, force));
  if (strategy == StrategyReplace) {
    if (options_.DryRun) {
      Record(path, {StrategyReplace, "dry-run-replace", SHA256Hex(content)});
      return {};
    }
    // Without a backup nothing is overwritten: a failure here returns while the old file is still
    // in place.
    const std::string backup = ZELVO_TRY(Backup(path));
    ZELVO_TRY(WriteFileAtomic(path, content, 0644));
    Record(path, {StrategyReplace, "replace", SHA256Hex(content), backup});
    return {};
  }
  // Merge and append do the same work on the text; they differ only in the strategy and action
  // recorded.
  if (strategy == StrategyMerge || strategy == StrategyAppend) return MergeIntoFile(path, content, strategy);
  if (strategy == StrategyRename) return WriteRenamedCopy(path, content);
  // The file stays as it is. The checksum is that of the content the caller wanted, not of what
  // remains on disk.
  Record(path, {StrategyPreserve, "preserve-existing", SHA256Hex(content)});
  return {};
}

Result<void> WriteSession::MergeIntoFile(const std::string& path, std::string_view content,
                                         const WriteStrategy& strategy) {
  const std::string& action = strategy.String();
  if (options_.DryRun) {
    // The existing file is not read in a dry run, so this checksum covers the incoming content
    // alone, whereas the real run records that of the merged text. The two can therefore differ
    // for the same input.
    Record(path, {strategy, "dry-run-" + action, SHA256Hex(content)});
    return {};
  }
  // The backup comes first: it also refuses what is not a plain file, which
  // must not be read (a pipe would block).
  const std::string backup = ZELVO_TRY(Backup(path));
  const std::string existing = ZELVO_TRY(ReadFileText(path));
  const std::string merged = MergedText(existing, content);
  ZELVO_TRY(WriteFileAtomic(path, merged, 0644));
  // The checksum describes the merged text, which is what the file now holds.
  Record(path, {strategy, action, SHA256Hex(merged), backup});
  return {};
}

Result<void> WriteSession::WriteOverDirectory(const std::string& path, std::string_view content,
                                              bool is_protected, bool force) {
  // A folder has no text to merge with, so a merge or append answer ends like preserve: the folder
  // is kept and the conflict recorded.
  const WriteStrategy strategy =
      ZELVO_TRY(ChooseStrategy(Conflict::DirectoryWhereFileWanted, path, is_protected, force));
  if (strategy == StrategyReplace) {
    if (options_.DryRun) {
      Record(path, {StrategyReplace, "dry-run-replace-directory-with-file", SHA256Hex(content)});
      return {};
    }
    const std::string backup = ZELVO_TRY(Backup(path));
    // The folder gives way to the file, so the backup above has to succeed first.
    ZELVO_TRY(managed_fs::ReplaceDirectoryWithFile(path, content));
    Record(path, {StrategyReplace, "replace-directory-with-file", SHA256Hex(content), backup});
    return {};
  }
  if (strategy == StrategyRename) return WriteRenamedCopy(path, content);
  Record(path, {StrategyPreserve, "file-directory-conflict-preserved", SHA256Hex(content)});
  return {};
}

Result<void> WriteSession::WriteRenamedCopy(const std::string& path, std::string_view content) {
  // The target is worked out before the dry-run test so that the dry run can name it too.
  const std::string target = NextRenamedPath(path);
  if (options_.DryRun) {
    Record(path, {StrategyRename, "dry-run-create-renamed", SHA256Hex(content), "", target});
    return {};
  }
  ZELVO_TRY(managed_fs::MakeDirs(DirName(target)));
  ZELVO_TRY(managed_fs::WriteNewFile(target, content));
  // The entry keeps the wanted path and names the copy as its target. The backup is empty because
  // what stood at the wanted path was not touched.
  Record(path, {StrategyRename, "create-renamed", SHA256Hex(content), "", target});
  return {};
}

}  // namespace zelvo::utils
