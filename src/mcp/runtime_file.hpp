// Reading the runtimes' MCP files before they are merged and written.
#pragma once

#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::mcp {

// The file's text, or "" when there is no file.
Result<std::string> ReadIfPresent(const std::string& path);

}  // namespace zelvo::mcp
