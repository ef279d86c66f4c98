/*
 * Loads the folder's state, clears what belonged to another workspace, and saves the result with
 * the new name.
 */
#include "workspace/bind.hpp"

#include "utils/trim_space.hpp"
#include "workspace/files_manifest.hpp"
#include "workspace/folder.hpp"
#include "workspace/rebind.hpp"
#include "workspace/workspace_state.hpp"

namespace zelvo::workspace {

Result<void> Bind(const std::string& root, const std::string& workspace_id, const std::string& workspace_name) {
  const std::string folder = ZELVO_TRY(WorkspaceFolder(root));
  const std::string id(utils::TrimSpace(workspace_id));
  if (id.empty()) return Fail("workspace obrigatório para vincular pasta local");

  WorkspaceState state = ZELVO_TRY(LoadWorkspaceState(folder, id));
  if (BoundElsewhere(state, id)) {
    // The manifest is emptied before the new state is saved. If that save fails, the stored state
    // still shows the old binding, and a second attempt goes through the reset again.
    ZELVO_TRY(SaveFilesManifest(folder, FilesManifest{}));
    StartOver(state, id);
  }
  const std::string name(utils::TrimSpace(workspace_name));
  if (!name.empty()) state.workspace_name = name;
  return SaveWorkspaceState(folder, state);
}

}  // namespace zelvo::workspace
