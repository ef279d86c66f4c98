// Writing inside a synchronised folder. The folder's content comes partly
// from other people (a teammate's push, the service), so a write never
// follows a symbolic link below the folder, and never leaves half a file:
// the bytes go to a temporary file in the target's folder, renamed over it.
#pragma once

#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::workspace {

// Writes `content` to <root>/<relative> (mode 0644), creating the missing
// folders (0755). `relative` uses "/" separators and holds no "." or ".."
// element. Fails without writing when an element below `root` is a symbolic
// link or is not a folder; a symbolic link standing at the target itself is
// replaced by the file, never written through.
Result<void> WriteFileInFolder(const std::string& root, std::string_view relative, std::string_view content);

// The folder that holds <root>/<relative>, made with the checks of
// WriteFileInFolder (missing folders created as the invoking user).
Result<std::string> RealFolderFor(const std::string& root, std::string_view relative);

// The checks of WriteFileInFolder without writing or creating anything.
Result<void> CheckFoldersInFolder(const std::string& root, std::string_view relative);

}  // namespace zelvo::workspace
