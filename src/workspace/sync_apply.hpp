// Applying the service's answers to a workspace folder.
#pragma once

#include <chrono>
#include <set>
#include <string>

#include "cloud/sync_records.hpp"
#include "utils/error.hpp"
#include "workspace/files_manifest.hpp"
#include "workspace/pull_answer.hpp"
#include "workspace/sync_summary.hpp"
#include "workspace/workspace_state.hpp"

namespace zelvo::workspace {

// What both answers work on during one run.
struct SyncRun {
  std::string root;             // the expanded folder
  const WorkspaceState* state;  // its workspace name names the conflict folder
  FilesManifest* manifest;
  SyncOptions options;
  SyncSummary* summary;
  std::string stamp;                              // local time of the run, for conflict copies
  std::chrono::system_clock::time_point started;  // temporaries older than this are a killed run's
  // Local files kept against a remote version in this run: not sent.
  std::set<std::string> conflicted;
  // Remote versions this run could not take (bad text, a name too long, a
  // link in the way): the local file under that name is not sent either,
  // since the push would replace a version nobody here has seen.
  std::set<std::string> held;
  // Folders already cleared of stale temporary files in this run.
  std::set<std::string> swept;
};

// One record of the pull answer. It replaces a missing local file, or one
// unchanged since the last agreement; a local file equal to it, or a record
// equal to the last agreement, only updates the manifest (nothing is
// rewritten: the second case is no remote change, and a local edit of such
// a file goes out in this run's push). Otherwise the local file stays, the
// remote version is kept as a conflict copy and the path is marked in
// conflict. A record that cannot be taken (refused path, bad text, too
// large, a name the file system cannot hold, a link in the way) is counted
// as skipped with an event; the others go on. A failed write stops with its
// error.
Result<void> ApplyPulledFile(SyncRun& run, const PulledFile& pulled);

// Records what the service accepted and keeps its versions of the files it
// refused as conflict copies.
Result<void> ApplyPushResult(SyncRun& run, const cloud::WorkspacePushResult& push);

// Removes the temporary files a killed run left in `folder`, once per run
// (never in a dry run).
void SweepFolder(SyncRun& run, const std::string& folder);

}  // namespace zelvo::workspace
