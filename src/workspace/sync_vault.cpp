#include "workspace/sync_vault.hpp"

#include <algorithm>
#include <set>

#include "cloud/client.hpp"
#include "cloud/session_store.hpp"
#include "cloud/text.hpp"
#include "utils/process.hpp"
#include "utils/time_format.hpp"
#include "utils/trim_space.hpp"
#include "workspace/files_manifest.hpp"
#include "workspace/folder.hpp"
#include "workspace/local_scan.hpp"
#include "workspace/rebind.hpp"
#include "workspace/sync_apply.hpp"
#include "workspace/sync_lock.hpp"
#include "workspace/sync_rules.hpp"
#include "workspace/workspace_state.hpp"

namespace zelvo::workspace {
namespace {

namespace messages = sync_messages;

Result<void> CheckCancelled(const Context& ctx) {
  if (ctx.Cancelled()) return Fail(utils::ErrCancelled);
  return {};
}

// The local-file decisions: files in conflict in this run stay, files equal
// to the last agreement are unchanged, the others go out (or are reported).
Result<std::vector<cloud::WorkspacePushFile>> CollectChanges(const Context& ctx, SyncRun& run,
                                                             const std::set<std::string>& conflicted) {
  std::vector<cloud::WorkspacePushFile> changes;
  SyncSummary& summary = *run.summary;
  ZELVO_TRY(scanLocalFiles(ctx, run.root, [&](const localFile& file) -> Result<void> {
    if (!file.valid_name) {
      ++summary.skipped;
      summary.Add("skipped", displayPath(file.relative_path), messages::kInvalidName);
      return {};
    }
    if (conflicted.contains(file.relative_path)) {
      ++summary.skipped;
      summary.Add("skipped", file.relative_path, messages::kSkipped);
      return {};
    }
    auto known = run.manifest->find(file.relative_path);
    if (known != run.manifest->end() && known->second.hash == file.hash) {
      ++summary.unchanged;
      return {};
    }
    // Contents travel as JSON texts: bytes that are not UTF-8 would arrive
    // changed, so such a file stays local.
    if (cloud::ValidUTF8(file.content) != file.content) {
      ++summary.skipped;
      summary.Add("skipped", file.relative_path, messages::kInvalidContent);
      return {};
    }
    if (!run.options.dry_run) {
      changes.push_back(cloud::WorkspacePushFile{file.relative_path, file.hash, std::string(file.content)});
    } else if (known != run.manifest->end()) {
      ++summary.updated;
      summary.Add("would-update", file.relative_path, messages::kWouldUpdate);
    } else {
      ++summary.created;
      summary.Add("would-create", file.relative_path, messages::kWouldCreate);
    }
    return {};
  }));
  return changes;
}

}  // namespace

Result<void> SyncVault(const Context& ctx, const std::string& vault_path, const std::string& workspace_id,
                       const SyncOptions& options, SyncSummary& summary) {
  const std::string id(utils::TrimSpace(workspace_id));
  if (id.empty()) return Fail("workspace obrigatório para sincronização");
  const std::string root = ZELVO_TRY(workspaceFolder(vault_path));

  auto loaded = cloud::LoadSession();
  if (!loaded) {
    if (Is(loaded.error(), cloud::ErrNoSession)) return Fail(ErrSyncNeedsLogin);
    return Fail(loaded.error());
  }
  cloud::Session session = *loaded;
  const cloud::Client client = cloud::NewClient(session.BaseURL);

  SyncLock lock = ZELVO_TRY(SyncLock::Acquire(root, !options.dry_run));
  WorkspaceState state = ZELVO_TRY(loadWorkspaceState(root, id));
  FilesManifest manifest = ZELVO_TRY(loadFilesManifest(root));
  if (boundElsewhere(state, id)) {
    // What the folder knew of another workspace does not apply to this one.
    manifest.clear();
    startOver(state, id);
  }
  const long long base_revision = state.last_known_revision;

  cloud::Session before = session;
  cloud::WorkspacePullResult pull = ZELVO_TRY(client.PullWorkspaceFiles(ctx, session, id, base_revision));
  cloud::SaveSessionIfChanged(before, session);

  SyncRun run{root, &state, &manifest, options, &summary, utils::FormatFolderStamp(utils::Clock::now())};
  std::set<std::string> conflicted;
  ZELVO_TRY(applyPull(run, pull, conflicted));
  ZELVO_TRY(CheckCancelled(ctx));
  const long long pulled_revision = std::max(state.last_known_revision, pull.WorkspaceRevision);

  std::vector<cloud::WorkspacePushFile> changes = ZELVO_TRY(CollectChanges(ctx, run, conflicted));
  long long known_revision = pulled_revision;
  if (!changes.empty()) {
    ZELVO_TRY(CheckCancelled(ctx));
    before = session;
    cloud::WorkspacePushInput input{base_revision, std::move(changes)};
    cloud::WorkspacePushResult push = ZELVO_TRY(client.PushWorkspaceFiles(ctx, session, id, input));
    cloud::SaveSessionIfChanged(before, session);
    ZELVO_TRY(applyPushResult(run, push));
    // A push that stored something raises the revision by one. An answer
    // beyond that also counts a teammate's write made after the pull: taking
    // it would skip their files for good (and let a later push overwrite
    // them without a conflict), so the next run pulls from the pull's
    // revision instead.
    const long long expected = pulled_revision + (summary.created + summary.updated > 0 ? 1 : 0);
    if (push.WorkspaceRevision <= expected) known_revision = std::max(known_revision, push.WorkspaceRevision);
  }

  state.last_known_revision = known_revision;
  state.last_sync_at = utils::FormatRFC3339UTC(utils::Clock::now());
  state.dirty = summary.conflicts > 0;
  if (options.dry_run) return {};
  // The manifest first: after a crash between the two saves the old
  // revision makes the next run pull again, instead of pushing back what
  // this run received as if it were a local change.
  ZELVO_TRY(saveFilesManifest(root, manifest));
  return saveWorkspaceState(root, state);
}

}  // namespace zelvo::workspace
