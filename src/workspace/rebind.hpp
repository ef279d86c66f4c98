// A folder that moves to another workspace.
#pragma once

#include <string>

#include "workspace/workspace_state.hpp"

namespace zelvo::workspace {

// The state of a folder that now belongs to `workspace_id`: the other
// workspace's revision and synchronisation time mean nothing there (pulling
// from them would skip the new workspace's files, pushing on them would
// overwrite its files without a conflict). The caller empties the files
// manifest first, for the same reason.
inline void StartOver(WorkspaceState& state, const std::string& workspace_id) {
  state.workspace_id = workspace_id;
  state.workspace_name = workspace_id;
  state.last_known_revision = 0;
  state.last_sync_at.clear();
}

}  // namespace zelvo::workspace
