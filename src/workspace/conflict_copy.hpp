// Remote versions that could not replace a local file are kept, never
// discarded: <folder>/AI/Conflicts/<workspace>/<time>/<path>.
#pragma once

#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::workspace {

// The workspace's folder under AI/Conflicts: SafeName of the name, without
// control characters, and cut to at most 80 bytes at a character boundary,
// so that any workspace name the service gives still makes a folder the file
// system accepts (a name's limit is 255 bytes) and leaves room for the note's
// own path below it.
std::string ConflictFolderName(std::string_view workspace_name);

// AI/Conflicts/<ConflictFolderName>/<stamp>/<rel_path>.
std::string ConflictCopyPath(std::string_view workspace_name, std::string_view stamp, std::string_view rel_path);

// `rel_path` is a cleaned relative path; `stamp` the local time as
// 2006-01-02-15-04-05. A copy written in the same second for the same path
// is replaced.
Result<void> WriteRemoteConflict(const std::string& root, std::string_view workspace_name, std::string_view stamp,
                                 std::string_view rel_path, std::string_view content);

}  // namespace zelvo::workspace
