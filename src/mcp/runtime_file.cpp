/*
 * Loads a file's text, treating an absent one as empty while passing read failures on.
 */
#include "mcp/runtime_file.hpp"

#include "utils/files.hpp"
#include "utils/paths.hpp"

namespace zelvo::mcp {

Result<std::string> ReadIfPresent(const std::string& path) {
  if (!utils::PathExists(path)) return std::string();
  return utils::ReadFileText(path);
}

}  // namespace zelvo::mcp
