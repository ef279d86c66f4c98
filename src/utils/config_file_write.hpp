// Writing a runtime's configuration file that the user may also edit
// (settings.json, mcp.json, config.toml).
#pragma once

#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::utils {

// WriteFileIfMissing, except that without an active write session the file
// is never left half-written: the content goes to a temporary file renamed
// over the target, an existing file keeps its mode, and a symbolic link (a
// file linked from a dotfiles folder) is written through, not replaced.
Result<void> WriteConfigFileIfMissing(const std::string& path, std::string_view content, bool force);

}  // namespace zelvo::utils
