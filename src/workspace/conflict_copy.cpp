/*
 * Turns a workspace's name into a single folder name and joins it with the time stamp and the
 * note's path below the conflict folder. The write itself goes through WriteFileInFolder, so its
 * link and folder checks hold for conflict copies too.
 */
#include "workspace/conflict_copy.hpp"

#include "utils/printable_text.hpp"
#include "workspace/folder_write.hpp"
#include "workspace/safe_name.hpp"
#include "workspace/sync_rules.hpp"

namespace zelvo::workspace {
namespace {

constexpr std::size_t kMaxFolderNameBytes = 80;

}  // namespace

std::string ConflictFolderName(std::string_view workspace_name) {
  const std::string printable = utils::PrintableText(workspace_name);
  std::string name;
  for (char c : SafeName(printable)) name += (c == '\n' || c == '\t') ? '-' : c;
  std::size_t end = 0;
  while (end < name.size()) {
    const std::size_t length = utils::CharacterLength(std::string_view(name).substr(end));
    // A character that would cross the limit is left out whole: with 79 bytes kept, a two-byte
    // character would make 81, so the name stays at 79.
    if (end + length > kMaxFolderNameBytes) break;
    end += length;
  }
  name.resize(end);
  if (name.empty() || name == "." || name == "..") return SafeName(name);
  return name;
}

std::string ConflictCopyPath(std::string_view workspace_name, std::string_view stamp, std::string_view rel_path) {
  std::string relative(kConflictDir);
  relative += "/" + ConflictFolderName(workspace_name) + "/" + std::string(stamp) + "/" + std::string(rel_path);
  return relative;
}

Result<void> WriteRemoteConflict(const std::string& root, std::string_view workspace_name, std::string_view stamp,
                                 std::string_view rel_path, std::string_view content) {
  return WriteFileInFolder(root, ConflictCopyPath(workspace_name, stamp, rel_path), content);
}

}  // namespace zelvo::workspace
