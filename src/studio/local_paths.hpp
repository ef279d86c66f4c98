// The bridge's map of cloud workspaces to local folders,
// <project>/.zelvo/workspace-local-paths.json.
#pragma once

#include <map>
#include <string>

#include "utils/error.hpp"

namespace zelvo::studio {

std::string WorkspaceLocalPathsFile(const std::string& project_dir);

// A missing file is an empty map; an unreadable or malformed one is an error.
Result<std::map<std::string, std::string>> LoadWorkspaceLocalPaths(const std::string& project_dir);

// Records id → folder (both trimmed, both required). Updates are serialised
// within the process, so two requests served at once never lose an entry,
// and the file is replaced atomically, so a reader never sees half of it.
Result<void> SaveWorkspaceLocalPath(const std::string& project_dir, const std::string& id, const std::string& folder);

}  // namespace zelvo::studio
