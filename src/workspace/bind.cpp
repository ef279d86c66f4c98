#include "workspace/bind.hpp"

#include "utils/trim_space.hpp"
#include "workspace/files_manifest.hpp"
#include "workspace/folder.hpp"
#include "workspace/rebind.hpp"
#include "workspace/workspace_state.hpp"

namespace zelvo::workspace {

Result<void> Bind(const std::string& root, const std::string& workspace_id, const std::string& workspace_name) {
  const std::string folder = ZELVO_TRY(workspaceFolder(root));
  const std::string id(utils::TrimSpace(workspace_id));
  if (id.empty()) return Fail("workspace obrigatório para vincular pasta local");

  WorkspaceState state = ZELVO_TRY(loadWorkspaceState(folder, id));
  if (boundElsewhere(state, id)) {
    ZELVO_TRY(saveFilesManifest(folder, FilesManifest{}));
    startOver(state, id);
  }
  const std::string name(utils::TrimSpace(workspace_name));
  if (!name.empty()) state.workspace_name = name;
  return saveWorkspaceState(folder, state);
}

}  // namespace zelvo::workspace
