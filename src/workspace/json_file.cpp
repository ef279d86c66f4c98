/*
 * Writes JSON through the folder's guarded write and reads files that may be absent.
 */
#include "workspace/json_file.hpp"

#include <cerrno>
#include <sys/stat.h>

#include "utils/files.hpp"
#include "workspace/folder_write.hpp"

namespace zelvo::workspace {

Result<void> WriteJSONFile(const std::string& root, std::string_view relative, const utils::OrderedJson& value) {
  return WriteFileInFolder(root, relative, utils::DumpJSONFile(value));
}

Result<std::optional<std::string>> ReadOptionalFile(const std::string& path) {
  struct stat info {};
  // Only ENOENT means absent; after another stat failure the read is still tried, and its error
  // goes to the caller.
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return std::optional<std::string>();
  return std::optional<std::string>(ZELVO_TRY(utils::ReadFileText(path)));
}

}  // namespace zelvo::workspace
