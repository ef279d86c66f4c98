// Applying the service's answers to a workspace folder.
#pragma once

#include <set>
#include <string>

#include "cloud/sync_records.hpp"
#include "utils/error.hpp"
#include "workspace/files_manifest.hpp"
#include "workspace/sync_summary.hpp"
#include "workspace/workspace_state.hpp"

namespace zelvo::workspace {

// What both answers work on during one run.
struct SyncRun {
  std::string root;              // the expanded folder
  const WorkspaceState* state;   // its workspace name names the conflict folder
  FilesManifest* manifest;
  SyncOptions options;
  SyncSummary* summary;
  std::string stamp;             // local time of the run, for conflict copies
};

// Each remote file replaces a missing local file, an identical one, or one
// unchanged since the last agreement; otherwise the local file stays, the
// remote version is kept as a conflict copy and its path goes into
// `conflicted`. Paths where no synchronised file can live, and paths that
// cross a link or land on something that is not a file, are refused and
// counted as skipped. A failed write stops with its error.
Result<void> applyPull(SyncRun& run, const cloud::WorkspacePullResult& pull, std::set<std::string>& conflicted);

// Records what the service accepted and keeps its versions of the files it
// refused as conflict copies.
Result<void> applyPushResult(SyncRun& run, const cloud::WorkspacePushResult& push);

}  // namespace zelvo::workspace
