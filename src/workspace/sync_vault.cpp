#include "workspace/sync_vault.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "cloud/client.hpp"
#include "cloud/session_store.hpp"
#include "cloud/text.hpp"
#include "utils/files.hpp"
#include "utils/printable_text.hpp"
#include "utils/process.hpp"
#include "utils/time_format.hpp"
#include "utils/trim_space.hpp"
#include "workspace/files_manifest.hpp"
#include "workspace/folder.hpp"
#include "workspace/folder_write.hpp"
#include "workspace/local_scan.hpp"
#include "workspace/pull_answer.hpp"
#include "workspace/rebind.hpp"
#include "workspace/sync_apply.hpp"
#include "workspace/sync_lock.hpp"
#include "workspace/sync_rules.hpp"
#include "workspace/workspace_state.hpp"

namespace zelvo::workspace {
namespace {

namespace messages = sync_messages;

// The pull answer is kept on disk, never in memory, and read back one
// record at a time, so the caps are about disk and one record:
// - each text of a record (a note's content above all) holds at most
//   kMaxFileSize decoded bytes, the largest file synchronised at all; a
//   larger one is skipped with an event and the rest goes on;
// - the whole answer holds at most 1 GiB: 512 notes at the 2 MiB limit, or
//   some hundred thousand notes of usual size, far more than a team's vault,
//   while a broken or hostile service still cannot fill the disk. The pull
//   has no pages, so this is what a new member's first pull may bring.
constexpr std::size_t kMaxPullAnswerBytes = std::size_t{1} << 30;

Result<void> CheckCancelled(const Context& ctx) {
  if (ctx.Cancelled()) return Fail(utils::ErrCancelled);
  return {};
}

// Where the answer is kept while it is read: the folder's own .zelvo/ (the
// same disk as the notes, never a memory-backed /tmp), or the system's
// temporary folder when a dry run finds none.
std::string ScratchFolder(const std::string& root) {
  const std::string state = root + "/.zelvo";
  struct stat info {};
  if (::lstat(state.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return state;
  std::error_code error;
  const auto temporary = std::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp") : temporary.string();
}

struct ScratchFile {
  std::FILE* file = nullptr;
  ~ScratchFile() {
    if (file != nullptr) std::fclose(file);
  }
};

// Pulls the changes since `since` and applies them one record at a time;
// the answer's workspace revision.
Result<long long> PullAndApply(const Context& ctx, const cloud::Access& access, const cloud::Client& client,
                               cloud::Session& session, const std::string& id, long long since, SyncRun& run) {
  const int fd = ZELVO_TRY(utils::OpenScratchFile(ScratchFolder(run.root)));
  ScratchFile scratch{::fdopen(fd, "w+b")};
  if (scratch.file == nullptr) {
    ::close(fd);
    return Fail(Errorf("não foi possível guardar a resposta do Workspace: {}", utils::SystemReason(errno)));
  }
  const cloud::Session before = session;
  ZELVO_TRY(client.StreamWorkspacePull(
      ctx, session, id, since,
      [&](std::string_view piece) -> Result<void> {
        if (std::fwrite(piece.data(), 1, piece.size(), scratch.file) != piece.size()) {
          return Fail(Errorf("não foi possível guardar a resposta do Workspace: {}", utils::SystemReason(errno)));
        }
        return {};
      },
      kMaxPullAnswerBytes));
  cloud::SaveSessionIfChanged(access, before, session);
  if (std::fflush(scratch.file) != 0 || std::fseek(scratch.file, 0, SEEK_SET) != 0) {
    return Fail(Errorf("não foi possível ler a resposta do Workspace: {}", utils::SystemReason(errno)));
  }
  const PullAnswerHead head = ZELVO_TRY(ReadPullAnswer(scratch.file, kMaxFileSize, [&](const PulledFile& file) -> Result<void> {
    ZELVO_TRY(CheckCancelled(ctx));
    return ApplyPulledFile(run, file);
  }));
  return head.workspace_revision;
}

const char* SkipMessage(LocalSkip skip, std::string_view relative) {
  switch (skip) {
    case LocalSkip::kInvalidName:
      return messages::kInvalidName;
    case LocalSkip::kUnsendableName:
      return UnsendableNameReason(relative).data();
    case LocalSkip::kNameClash:
      return messages::kNameClash;
    case LocalSkip::kSymbolicLink:
      return messages::kSymbolicLink;
    case LocalSkip::kNone:
      break;
  }
  return "";
}

// The local-file decisions: files in conflict in this run stay, files equal
// to the last agreement are unchanged, the others go out (or are reported).
Result<std::vector<cloud::WorkspacePushFile>> CollectChanges(const Context& ctx, SyncRun& run) {
  std::vector<cloud::WorkspacePushFile> changes;
  SyncSummary& summary = *run.summary;
  ZELVO_TRY(ScanLocalFiles(ctx, run.root, [&](const LocalFile& file) -> Result<void> {
    if (file.skip != LocalSkip::kNone) {
      ++summary.skipped;
      summary.Add("skipped", DisplayPath(file.relative_path), SkipMessage(file.skip, file.relative_path));
      return {};
    }
    if (run.conflicted.contains(file.relative_path)) {
      ++summary.skipped;
      summary.Add("skipped", file.relative_path, messages::kSkipped);
      return {};
    }
    auto known = run.manifest->find(file.relative_path);
    if (known != run.manifest->end() && known->second.hash == file.hash) {
      ++summary.unchanged;
      return {};
    }
    // The remote version under this name was not taken in this run (and
    // reported): sending would replace it unseen.
    if (run.held.contains(file.relative_path)) return {};
    // Contents travel as JSON texts: bytes that are not UTF-8 would arrive
    // changed, so such a file stays local.
    if (!utils::IsValidUTF8(file.content)) {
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

// The revision this folder may call known after its push: every revision up
// to it was seen, pulled or written by this push itself. A service may give
// one revision per push or one per file; either way the push's own files
// account for a contiguous run of revisions above what was pulled, and a
// revision that none of them accounts for is a teammate's write this run
// never saw, so the known revision stops below it.
long long KnownAfterPush(long long pulled, const cloud::WorkspacePushResult& push) {
  std::set<long long> own;
  for (const auto& file : push.files) {
    if (file.status == "created" || file.status == "updated") own.insert(file.revision);
  }
  long long known = pulled;
  while (own.contains(known + 1)) ++known;
  return std::min(known, std::max(pulled, push.workspace_revision));
}

}  // namespace

Result<void> SyncVault(const Context& ctx, const cloud::Access& access, const std::string& vault_path,
                       const std::string& workspace_id, const SyncOptions& options, SyncSummary& summary) {
  // The kernel's file clock dates a killed run's temporaries.
  const auto started = std::chrono::system_clock::now();
  const std::string id(utils::TrimSpace(workspace_id));
  if (id.empty()) return Fail("workspace obrigatório para sincronização");
  const std::string root = ZELVO_TRY(WorkspaceFolder(vault_path));

  auto loaded = cloud::LoadSession(access.environment);
  if (!loaded) {
    if (Is(loaded.error(), cloud::ErrNoSession)) return Fail(ErrSyncNeedsLogin);
    return Fail(loaded.error());
  }
  cloud::Session session = *loaded;
  const cloud::Client client = cloud::NewClient(access, session.base_url);

  SyncLock lock = ZELVO_TRY(SyncLock::Acquire(root, !options.dry_run));
  WorkspaceState state = ZELVO_TRY(LoadWorkspaceState(root, id));
  FilesManifest manifest = ZELVO_TRY(LoadFilesManifest(root));
  const std::string loaded_manifest = ManifestFingerprint(manifest);
  if (BoundElsewhere(state, id)) {
    // What the folder knew of another workspace does not apply to this one.
    manifest.clear();
    StartOver(state, id);
  }
  const long long base_revision = state.last_known_revision;

  SyncRun run{.root = root,
              .state = &state,
              .manifest = &manifest,
              .options = options,
              .summary = &summary,
              .stamp = utils::FormatFolderStamp(options.clock->Now()),
              .started = started};
  const long long answered = ZELVO_TRY(PullAndApply(ctx, access, client, session, id, base_revision, run));
  ZELVO_TRY(CheckCancelled(ctx));
  // Every remote change up to here was looked at: taken, agreed on, kept as
  // a conflict or held back with an event.
  const long long pulled_revision = std::max(base_revision, answered);

  std::vector<cloud::WorkspacePushFile> changes = ZELVO_TRY(CollectChanges(ctx, run));
  long long known_revision = pulled_revision;
  if (!changes.empty()) {
    ZELVO_TRY(CheckCancelled(ctx));
    cloud::Session before = session;
    // The push builds on what this run has seen, not on what the folder
    // knew before: a file the pull found unchanged since the last agreement
    // (this folder's own earlier push) and edited here since is no conflict.
    cloud::WorkspacePushInput input{pulled_revision, std::move(changes)};
    cloud::WorkspacePushResult push = ZELVO_TRY(client.PushWorkspaceFiles(ctx, session, id, input));
    cloud::SaveSessionIfChanged(access, before, session);
    ZELVO_TRY(ApplyPushResult(run, push));
    known_revision = KnownAfterPush(pulled_revision, push);
  }

  state.last_known_revision = known_revision;
  state.last_sync_at = utils::FormatRFC3339UTC(options.clock->Now());
  state.dirty = summary.conflicts > 0;
  if (options.dry_run) return {};
  if (CheckFoldersInFolder(root, kStateFile)) SweepFolder(run, root + "/.zelvo");
  // The manifest first: after a crash between the two saves the old
  // revision makes the next run pull again, instead of pushing back what
  // this run received as if it were a local change.
  // Unchanged, it is not written again: rewriting tens of thousands of
  // entries was most of an in-sync run.
  if (ManifestFingerprint(manifest) != loaded_manifest) ZELVO_TRY(SaveFilesManifest(root, manifest));
  return SaveWorkspaceState(root, state);
}

}  // namespace zelvo::workspace
