// Folder aliases: once a folder was renamed aside, later writes aimed at it
// land in the new folder.
#include "utils/clean_path.hpp"
#include "utils/paths.hpp"
#include "write/managed_fs.hpp"
#include "write/write_session.hpp"

namespace zelvo::write {

// One alias is applied, once. When several match (a folder renamed inside a
// folder that was renamed later), the latest decision wins.
std::string WriteSession::ApplyAlias(const std::string& path) const {
  if (aliases_.empty()) return path;
  auto absolute = utils::AbsolutePath(path);
  if (!absolute) return path;
  for (auto alias = aliases_.rbegin(); alias != aliases_.rend(); ++alias) {
    const auto& [from, to] = *alias;
    if (*absolute == from) return to;
    if (managed_fs::IsWithin(*absolute, from)) return utils::JoinPath(to, utils::RelativePath(from, *absolute));
  }
  return path;
}

void WriteSession::AddAlias(const std::string& from, const std::string& to) {
  auto source = utils::AbsolutePath(from);
  auto replacement = utils::AbsolutePath(to);
  if (!source || !replacement) return;
  std::erase_if(aliases_, [&](const auto& alias) { return alias.first == *source; });
  aliases_.emplace_back(*source, *replacement);
}

}  // namespace zelvo::write
