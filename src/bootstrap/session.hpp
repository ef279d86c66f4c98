// The record a bootstrap run leaves in <project>/.zelvo/bootstrap/: one
// file per run, rewritten as the run advances.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bootstrap/request.hpp"
#include "cloud_agents/agent_item.hpp"
#include "utils/error.hpp"
#include "utils/json.hpp"
#include "utils/time_format.hpp"

namespace zelvo::bootstrap {

struct BootstrapSession {
  std::string id;            // start time as 20060102-150405
  std::string project_name;  // ProjectName
  std::string project_path;  // ProjectPath
  std::string runtime;
  std::string destination;
  std::string workspace_id;      // WorkspaceID
  std::string workspace_name;    // WorkspaceName
  std::string workspace_path;    // WorkspacePath
  std::string target_path;       // TargetPath
  bool workspace_dirty = false;  // WorkspaceDirty
  std::map<std::string, bool> items;
  bool allow_dangerous_read_only = false;                           // AllowDangerousReadOnly
  std::vector<cloud_agents::BootstrapCloudAgentItem> cloud_agents;  // CloudAgents
  std::string vault_path;                                           // VaultPath
  int current_phase = 0;                                            // CurrentPhase
  std::vector<std::string> completed_phase;  // CompletedPhase; "completed_phases": null until the first phase ends
  std::vector<BootstrapFileItem> files;
  std::string readme_path;    // ReadmePath
  std::string snapshot_path;  // SnapshotPath
  std::string timeline_path;  // TimelinePath
  std::string elapsed;
  int created_files = 0;   // CreatedFiles
  int updated_files = 0;   // UpdatedFiles
  std::string started_at;  // StartedAt
  std::string updated_at;  // UpdatedAt
};

void to_json(utils::OrderedJson& json, const BootstrapSession& session);
Result<BootstrapSession> DecodeBootstrapSession(const utils::Json& json);

// Saves a new session's first record under an id of its own: the session's
// id when its place is free, else the id with "-2", "-3", ..., so that two
// runs started in the same second never overwrite each other's record. The
// session's id becomes the one used. The record is stamped with `now`.
Result<void> SaveNewBootstrapSession(const std::string& project_dir, BootstrapSession& session, utils::TimePoint now);

// <project>/.zelvo/bootstrap/session-<id>.json, stamped with `now`, the save
// time.
Result<void> SaveBootstrapSession(const std::string& project_dir, const BootstrapSession& session,
                                  utils::TimePoint now);

// Every readable session of the project, newest first; none without the folder.
Result<std::vector<BootstrapSession>> ListBootstrapSessions(const std::string& project_dir);

// The newest readable record of a run over `project_path` (both compared
// as cleaned paths); nothing when there is none. A damaged record is
// passed over.
std::optional<BootstrapSession> LastBootstrapSessionFor(const std::string& project_dir,
                                                        const std::string& project_path);

// updated_at, else started_at, else the earliest time.
utils::TimePoint BootstrapSessionTime(const BootstrapSession& session);

// Replaces the item with the same path in place, or appends it.
std::vector<BootstrapFileItem> UpsertBootstrapFile(std::vector<BootstrapFileItem> files, BootstrapFileItem item);

// (created, updated)
std::pair<int, int> CountBootstrapFiles(const std::vector<BootstrapFileItem>& files);

}  // namespace zelvo::bootstrap
