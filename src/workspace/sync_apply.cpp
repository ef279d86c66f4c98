#include "workspace/sync_apply.hpp"

#include <climits>
#include <filesystem>
#include <sys/stat.h>

#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/time_format.hpp"
#include "workspace/conflict_copy.hpp"
#include "workspace/folder_write.hpp"
#include "workspace/sync_rules.hpp"

namespace zelvo::workspace {
namespace {

namespace messages = sync_messages;

// The longest file name Linux file systems hold, in bytes.
constexpr std::size_t kMaxNameBytes = NAME_MAX;

enum class LocalKind { Missing, File, Unreadable, Blocked };

struct LocalVersion {
  LocalKind kind = LocalKind::Missing;
  std::string hash;
};

// The local file under `key`, examined without writing anything and without
// reading through a link. A file over the size limit is not read: like an
// unreadable one it may hold work never agreed on, so it is kept.
LocalVersion Examine(const std::string& root, const std::string& key) {
  if (!CheckFoldersInFolder(root, key)) return {LocalKind::Blocked, {}};
  const std::string path = root + "/" + key;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return {errno == ENOENT || errno == ENOTDIR ? LocalKind::Missing : LocalKind::Unreadable, {}};
  }
  if (!S_ISREG(info.st_mode)) return {LocalKind::Blocked, {}};
  if (static_cast<std::size_t>(info.st_size) > kMaxFileSize) return {LocalKind::Unreadable, {}};
  auto content = utils::ReadRegularFile(path, kMaxFileSize);
  if (!content) return {LocalKind::Unreadable, {}};
  return {LocalKind::File, ChecksumBytes(*content)};
}

// Whether every element of the path fits the file system's name limit and
// the whole path its path limit.
bool NameFits(const std::string& root, std::string_view key) {
  if (root.size() + 1 + key.size() >= PATH_MAX) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = key.find('/', start);
    const std::size_t length = (slash == std::string_view::npos ? key.size() : slash) - start;
    if (length > kMaxNameBytes) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string WorkspaceLabel(const WorkspaceState& state) {
  return state.workspace_name.empty() ? state.workspace_id : state.workspace_name;
}

void Skip(SyncRun& run, std::string path, const char* message) {
  ++run.summary->skipped;
  run.summary->Add("skipped", std::move(path), message);
}

// A cleaned key for a path from the service, or empty after counting the
// refusal.
std::string AcceptedKey(SyncRun& run, const std::string& remote_path) {
  std::string key = CleanRelativePath(remote_path);
  if (key.empty() || OutsideSynchronisedFiles(key)) {
    Skip(run, DisplayPath(remote_path), messages::kRefusedPath);
    return "";
  }
  return key;
}

const char* ProblemMessage(PulledProblem problem) {
  switch (problem) {
    case PulledProblem::kInvalidText:
      return messages::kRemoteInvalidText;
    case PulledProblem::kTooLarge:
      return messages::kRemoteTooLarge;
    case PulledProblem::kMalformed:
    case PulledProblem::kNone:
      break;
  }
  return messages::kRemoteMalformed;
}

// Writes a conflict copy after clearing what killed runs left in the
// workspace's conflict folders (a rerun writes under another time stamp).
Result<void> WriteConflict(SyncRun& run, const std::string& key, const std::string& content) {
  const std::string relative = ConflictCopyPath(WorkspaceLabel(*run.state), run.stamp, key);
  const std::string stamps =
      run.root + "/" + std::string(kConflictDir) + "/" + ConflictFolderName(WorkspaceLabel(*run.state));
  if (!run.options.dry_run && CheckFoldersInFolder(run.root, relative) && run.swept.insert(stamps).second) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(stamps, error)) {
      if (entry.is_directory(error) && !entry.is_symlink(error)) SweepFolder(run, entry.path().string());
    }
  }
  const std::string folder = ZELVO_TRY(RealFolderFor(run.root, relative));
  SweepFolder(run, folder);
  return WriteFileInFolder(run.root, relative, content);
}

Result<void> KeepAsConflict(SyncRun& run, const std::string& key, const cloud::WorkspacePullFile& remote) {
  run.conflicted.insert(key);
  ++run.summary->conflicts;
  if (!run.options.dry_run) {
    ZELVO_TRY(WriteConflict(run, key, remote.content));
    (*run.manifest)[key] = ManifestEntry{remote.hash, remote.revision, remote.updated_at};
  }
  run.summary->Add("conflict", key, messages::kPullConflict);
  return {};
}

// Puts the remote content in place of the local file as it was examined.
// False when the file changed since (an editor saved it) or is read-only:
// then the local file stays as it is.
Result<bool> PlaceRemote(SyncRun& run, const std::string& key, const LocalVersion& local, const std::string& content) {
  const std::string folder = ZELVO_TRY(RealFolderFor(run.root, key));
  SweepFolder(run, folder);
  bool changed_meanwhile = false;
  auto written = utils::UpdateFileAtomic(
      run.root + "/" + key, [&](const std::optional<std::string>& current) -> Result<std::optional<std::string>> {
        const bool still = local.kind == LocalKind::Missing ? !current
                                                            : current && ChecksumBytes(*current) == local.hash;
        if (!still) {
          changed_meanwhile = true;
          return std::optional<std::string>();
        }
        return std::optional<std::string>(content);
      });
  if (!written) {
    if (Is(written.error(), utils::ErrReadOnly)) return false;
    return Fail(written.error());
  }
  return *written && !changed_meanwhile;
}

}  // namespace

void SweepFolder(SyncRun& run, const std::string& folder) {
  if (run.options.dry_run || !run.swept.insert(folder).second) return;
  // Best effort: a folder that cannot be listed is met again by the write.
  (void)utils::RemoveStaleTemporaries(folder, run.started);
}

Result<void> ApplyPulledFile(SyncRun& run, const PulledFile& pulled) {
  SyncSummary& summary = *run.summary;
  const cloud::WorkspacePullFile& remote = pulled.file;
  if (pulled.problem_in_path) {
    Skip(run, DisplayPath(remote.path), messages::kRefusedPath);
    return {};
  }
  const std::string key = AcceptedKey(run, remote.path);
  if (key.empty()) return {};
  if (pulled.problem != PulledProblem::kNone) {
    run.held.insert(key);
    Skip(run, key, ProblemMessage(pulled.problem));
    return {};
  }
  if (!NameFits(run.root, key)) {
    run.held.insert(key);
    Skip(run, key, messages::kNameTooLong);
    return {};
  }
  const LocalVersion local = Examine(run.root, key);
  if (local.kind == LocalKind::Blocked) {
    run.held.insert(key);
    Skip(run, key, messages::kBlockedPath);
    return {};
  }
  // A killed run may have left its temporary copy beside this file, also
  // when the file itself was already put in place.
  SweepFolder(run, utils::DirName(run.root + "/" + key));
  const ManifestEntry entry{remote.hash, remote.revision, remote.updated_at};
  // Both sides already agree: only the bookkeeping moves.
  if (local.kind == LocalKind::File && local.hash == remote.hash) {
    (*run.manifest)[key] = entry;
    return {};
  }
  auto known = run.manifest->find(key);
  // The remote side did not change since the last agreement (typically this
  // folder's own push coming back): a local edit is not a conflict, it goes
  // out in the push.
  if (known != run.manifest->end() && known->second.hash == remote.hash) {
    known->second = entry;
    return {};
  }
  // An unreadable local file may hold work that was never agreed on: it is
  // kept like a changed one.
  const bool replaceable = local.kind == LocalKind::Missing ||
                           (local.kind == LocalKind::File && known != run.manifest->end() &&
                            known->second.hash == local.hash);
  if (!replaceable) return KeepAsConflict(run, key, remote);
  if (run.options.dry_run) {
    ++summary.pulled;
    summary.Add("would-pull", key, messages::kWouldPull);
    return {};
  }
  if (!ZELVO_TRY(PlaceRemote(run, key, local, remote.content))) return KeepAsConflict(run, key, remote);
  (*run.manifest)[key] = entry;
  ++summary.pulled;
  summary.Add("pulled", key, messages::kPulled);
  return {};
}

Result<void> ApplyPushResult(SyncRun& run, const cloud::WorkspacePushResult& push) {
  SyncSummary& summary = *run.summary;
  const std::string now = utils::FormatRFC3339UTC(run.options.clock->Now());
  for (const auto& file : push.files) {
    const std::string key = CleanRelativePath(file.path);
    if (!key.empty()) (*run.manifest)[key] = ManifestEntry{file.hash, file.revision, now};
    if (file.status == "created") {
      ++summary.created;
      summary.Add("created", DisplayPath(file.path), messages::kCreated);
    } else if (file.status == "updated") {
      ++summary.updated;
      summary.Add("updated", DisplayPath(file.path), messages::kUpdated);
    } else {
      ++summary.unchanged;
    }
  }
  for (const auto& conflict : push.conflicts) {
    const std::string key = AcceptedKey(run, conflict.path);
    if (key.empty()) continue;
    ZELVO_TRY(WriteConflict(run, key, conflict.content));
    (*run.manifest)[key] = ManifestEntry{conflict.remote_hash, conflict.remote_revision, now};
    ++summary.conflicts;
    summary.Add("conflict", key, messages::kPushConflict);
  }
  return {};
}

}  // namespace zelvo::workspace
