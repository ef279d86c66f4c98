// Binding a local folder to a cloud workspace.
#pragma once

#include <string>

#include "utils/error.hpp"

namespace zelvo::workspace {

// Records in <root>/.zelvo/workspace.json that the folder belongs to the
// workspace; a blank name keeps the stored one (or the identifier). The
// revision, dirty flag and bootstrap fields keep their values, except when
// the folder was bound to another workspace: then what it knew of that one
// (revision, last synchronisation, files manifest) no longer applies and
// starts over, so the first synchronisation brings all of the new
// workspace's files and checks every local file against them.
Result<void> Bind(const std::string& root, const std::string& workspace_id, const std::string& workspace_name);

}  // namespace zelvo::workspace
