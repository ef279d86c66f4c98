// The state file that makes a folder the local copy of a cloud workspace:
// <folder>/.zelvo/workspace.json.
#pragma once

#include <string>

#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::workspace {

inline constexpr std::string_view kStateFile = ".zelvo/workspace.json";

struct WorkspaceState {
  std::string workspace_id;               // "workspaceId"
  std::string workspace_name;             // "workspaceName"
  std::string last_sync_at;               // "lastSyncAt": always written; RFC 3339 UTC
  long long last_known_revision = 0;      // "lastKnownRevision"
  bool dirty = false;                     // "dirty": unsent work or unresolved conflicts
  std::string last_bootstrap_at;          // "lastBootstrapAt", left out when empty
  std::string last_bootstrap_session_id;  // "lastBootstrapSessionId", left out when empty
};

utils::OrderedJson StateJSON(const WorkspaceState& state);

// The stored state, decoded over a start whose identifier and name are both
// `workspace_id`; a missing file is that start. A stored blank identifier or
// name becomes `workspace_id`.
Result<WorkspaceState> LoadWorkspaceState(const std::string& root, const std::string& workspace_id);

Result<void> SaveWorkspaceState(const std::string& root, const WorkspaceState& state);

// Whether the stored state belongs to a workspace other than `workspace_id`
// (after LoadWorkspaceState, whose blank identifiers take `workspace_id`).
inline bool BoundElsewhere(const WorkspaceState& state, std::string_view workspace_id) {
  return state.workspace_id != workspace_id;
}

}  // namespace zelvo::workspace
