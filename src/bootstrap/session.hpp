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
  std::string ID;  // start time as 20060102-150405
  std::string ProjectName;
  std::string ProjectPath;
  std::string Runtime;
  std::string Destination;
  std::string WorkspaceID;
  std::string WorkspaceName;
  std::string WorkspacePath;
  std::string TargetPath;
  bool WorkspaceDirty = false;
  std::map<std::string, bool> Items;
  bool AllowDangerousReadOnly = false;
  std::vector<cloud_agents::BootstrapCloudAgentItem> CloudAgents;
  std::string VaultPath;
  int CurrentPhase = 0;
  std::vector<std::string> CompletedPhase;  // "completed_phases": null until the first phase ends
  std::vector<BootstrapFileItem> Files;
  std::string ReadmePath;
  std::string SnapshotPath;
  std::string TimelinePath;
  std::string Elapsed;
  int CreatedFiles = 0;
  int UpdatedFiles = 0;
  std::string StartedAt;
  std::string UpdatedAt;
};

void to_json(utils::OrderedJson& json, const BootstrapSession& session);
Result<BootstrapSession> DecodeBootstrapSession(const utils::Json& json);

// Saves a new session's first record under an id of its own: the session's
// id when its place is free, else the id with "-2", "-3", ..., so that two
// runs started in the same second never overwrite each other's record. The
// session's id becomes the one used. The record is stamped with `now`.
Result<void> saveNewBootstrapSession(const std::string& project_dir, BootstrapSession& session, utils::TimePoint now);

// <project>/.zelvo/bootstrap/session-<id>.json, stamped with `now`, the save
// time.
Result<void> saveBootstrapSession(const std::string& project_dir, const BootstrapSession& session,
                                  utils::TimePoint now);

// Every readable session of the project, newest first; none without the folder.
Result<std::vector<BootstrapSession>> ListBootstrapSessions(const std::string& project_dir);

// The newest readable record of a run over `project_path` (both compared
// as cleaned paths); nothing when there is none. A damaged record is
// passed over.
std::optional<BootstrapSession> lastBootstrapSessionFor(const std::string& project_dir,
                                                        const std::string& project_path);

// updated_at, else started_at, else the earliest time.
utils::TimePoint bootstrapSessionTime(const BootstrapSession& session);

// Replaces the item with the same path in place, or appends it.
std::vector<BootstrapFileItem> upsertBootstrapFile(std::vector<BootstrapFileItem> files, BootstrapFileItem item);

// (created, updated)
std::pair<int, int> countBootstrapFiles(const std::vector<BootstrapFileItem>& files);

}  // namespace zelvo::bootstrap
