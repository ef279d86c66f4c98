#include "mcp/runtime_file.hpp"

#include "utils/active_write_session.hpp"
#include "utils/config_file_write.hpp"
#include "utils/files.hpp"
#include "utils/managed_write.hpp"
#include "utils/paths.hpp"

namespace zelvo::mcp {

Result<std::string> ReadIfPresent(const std::string& path) {
  if (!utils::PathExists(path)) return std::string();
  return utils::ReadFileText(path);
}

Result<void> WriteRuntimeFile(const std::string& path, std::string_view content, bool force) {
  return utils::WriteConfigFileIfMissing(path, content, force || !utils::ActiveWriteSession());
}

}  // namespace zelvo::mcp
