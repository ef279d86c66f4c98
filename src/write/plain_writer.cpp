/*
 * Writes straight to disk and answers with the path it was given. Parent folders are created
 * before the file, and the first step that fails ends the call with its error. Owned parts take
 * the same route as configuration files.
 */
#include "write/plain_writer.hpp"

#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "write/managed_fs.hpp"

namespace zelvo::write {
namespace {

constexpr mode_t kPlainConfigFileMode = 0644;

}  // namespace

Result<void> PlainWriter::EnsureDir(const std::string& path, bool /*force*/) { return utils::EnsureDir(path); }

Result<std::string> PlainWriter::WriteFile(const std::string& path, std::string_view content, bool force) {
  // Whatever stands here, even a folder, ends the call as a success, so the returned path does not
  // prove that the content was written.
  if (!force && managed_fs::KindOf(path) != managed_fs::PathKind::Absent) return path;
  ZELVO_TRY(utils::EnsureDir(utils::DirName(path)));
  ZELVO_TRY(managed_fs::WriteNewFile(path, content));
  return path;
}

Result<std::string> PlainWriter::WriteConfigFile(const std::string& path, std::string_view content, bool /*force*/,
                                                 std::optional<mode_t> new_file_mode) {
  ZELVO_TRY(utils::EnsureParent(path));
  ZELVO_TRY(utils::WriteFileAtomic(path, content, new_file_mode.value_or(kPlainConfigFileMode)));
  return path;
}

Result<std::string> PlainWriter::WriteOwnedParts(const std::string& path, std::string_view content) {
  return WriteConfigFile(path, content, true);
}

}  // namespace zelvo::write
