#include "workspace/conflict_copy.hpp"

#include "workspace/folder_write.hpp"
#include "workspace/safe_name.hpp"
#include "workspace/sync_rules.hpp"

namespace zelvo::workspace {

Result<void> writeRemoteConflict(const std::string& root, std::string_view workspace_name, std::string_view stamp,
                                 std::string_view rel_path, std::string_view content) {
  std::string relative(kConflictDir);
  relative += "/" + safeName(workspace_name) + "/" + std::string(stamp) + "/" + std::string(rel_path);
  return writeFileInFolder(root, relative, content);
}

}  // namespace zelvo::workspace
