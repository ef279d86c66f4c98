#include "mcp/runtime_file.hpp"

#include "utils/active_write_session.hpp"
#include "utils/config_file_write.hpp"
#include "utils/files.hpp"
#include "utils/managed_write.hpp"
#include "utils/paths.hpp"

namespace zelvo::mcp {

Result<bool> EnsureRuntimeDir(const std::string& path, bool force) {
  auto ensured = utils::EnsureManagedDir(path, force);
  if (ensured) return true;
  if (Is(ensured.error(), utils::ErrSkipped)) return false;
  return Fail(ensured.error());
}

Result<std::string> ReadIfPresent(const std::string& path) {
  if (!utils::PathExists(path)) return std::string();
  return utils::ReadFileText(path);
}

Result<void> WriteRuntimeFile(const std::string& path, std::string_view content, bool force) {
  return utils::WriteConfigFileIfMissing(path, content, force || !utils::ActiveWriteSession());
}

}  // namespace zelvo::mcp
