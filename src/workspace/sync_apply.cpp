#include "workspace/sync_apply.hpp"

#include <sys/stat.h>

#include "utils/files.hpp"
#include "utils/time_format.hpp"
#include "workspace/conflict_copy.hpp"
#include "workspace/folder_write.hpp"
#include "workspace/sync_rules.hpp"

namespace zelvo::workspace {
namespace {

namespace messages = sync_messages;

enum class LocalKind { Missing, File, Unreadable, Blocked };

struct LocalVersion {
  LocalKind kind = LocalKind::Missing;
  std::string hash;
};

// The local file under `key`, examined without writing anything.
LocalVersion Examine(const std::string& root, const std::string& key) {
  if (!checkFoldersInFolder(root, key)) return {LocalKind::Blocked, {}};
  const std::string path = root + "/" + key;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {LocalKind::Missing, {}};
  if (!S_ISREG(info.st_mode)) return {LocalKind::Blocked, {}};
  auto content = utils::ReadFileText(path);
  if (!content) return {LocalKind::Unreadable, {}};
  return {LocalKind::File, checksumBytes(*content)};
}

std::string WorkspaceLabel(const WorkspaceState& state) {
  return state.workspace_name.empty() ? state.workspace_id : state.workspace_name;
}

// A cleaned key for a path from the service, or empty after counting the
// refusal.
std::string AcceptedKey(SyncRun& run, const std::string& remote_path) {
  std::string key = cleanRelativePath(remote_path);
  if (key.empty() || outsideSynchronisedFiles(key)) {
    ++run.summary->skipped;
    run.summary->Add("skipped", displayPath(remote_path), messages::kRefusedPath);
    return "";
  }
  return key;
}

}  // namespace

Result<void> applyPull(SyncRun& run, const cloud::WorkspacePullResult& pull, std::set<std::string>& conflicted) {
  SyncSummary& summary = *run.summary;
  for (const auto& remote : pull.Files) {
    const std::string key = AcceptedKey(run, remote.Path);
    if (key.empty()) continue;
    const LocalVersion local = Examine(run.root, key);
    if (local.kind == LocalKind::Blocked) {
      ++summary.skipped;
      summary.Add("skipped", key, messages::kBlockedPath);
      continue;
    }
    auto known = run.manifest->find(key);
    // An unreadable local file may hold work that was never agreed on: it
    // is kept like a changed one.
    const bool replaceable = local.kind == LocalKind::Missing ||
                             (local.kind == LocalKind::File &&
                              (local.hash == remote.Hash ||
                               (known != run.manifest->end() && known->second.hash == local.hash)));
    const ManifestEntry entry{remote.Hash, remote.Revision, remote.UpdatedAt};
    if (replaceable) {
      ++summary.pulled;
      if (run.options.dry_run) {
        summary.Add("would-pull", key, messages::kWouldPull);
        continue;
      }
      ZELVO_TRY(writeFileInFolder(run.root, key, remote.Content));
      (*run.manifest)[key] = entry;
      summary.Add("pulled", key, messages::kPulled);
      continue;
    }
    conflicted.insert(key);
    ++summary.conflicts;
    if (!run.options.dry_run) {
      ZELVO_TRY(writeRemoteConflict(run.root, WorkspaceLabel(*run.state), run.stamp, key, remote.Content));
      (*run.manifest)[key] = entry;
    }
    summary.Add("conflict", key, messages::kPullConflict);
  }
  return {};
}

Result<void> applyPushResult(SyncRun& run, const cloud::WorkspacePushResult& push) {
  SyncSummary& summary = *run.summary;
  const std::string now = utils::FormatRFC3339UTC(utils::Clock::now());
  for (const auto& file : push.Files) {
    const std::string key = cleanRelativePath(file.Path);
    if (!key.empty()) (*run.manifest)[key] = ManifestEntry{file.Hash, file.Revision, now};
    if (file.Status == "created") {
      ++summary.created;
      summary.Add("created", displayPath(file.Path), messages::kCreated);
    } else if (file.Status == "updated") {
      ++summary.updated;
      summary.Add("updated", displayPath(file.Path), messages::kUpdated);
    } else {
      ++summary.unchanged;
    }
  }
  for (const auto& conflict : push.Conflicts) {
    const std::string key = AcceptedKey(run, conflict.Path);
    if (key.empty()) continue;
    ZELVO_TRY(writeRemoteConflict(run.root, WorkspaceLabel(*run.state), run.stamp, key, conflict.Content));
    (*run.manifest)[key] = ManifestEntry{conflict.RemoteHash, conflict.RemoteRevision, now};
    ++summary.conflicts;
    summary.Add("conflict", key, messages::kPushConflict);
  }
  return {};
}

}  // namespace zelvo::workspace
