// Steps shared by the writers of the runtimes' MCP files.
#pragma once

#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::mcp {

// The file's text, or "" when there is no file.
Result<std::string> ReadIfPresent(const std::string& path);

// Writes a runtime's configuration file. With a write session active the
// session decides with the per-call `force`; without one the file is always
// rewritten, through a temporary file renamed over it.
Result<void> WriteRuntimeFile(const std::string& path, std::string_view content, bool force);

}  // namespace zelvo::mcp
