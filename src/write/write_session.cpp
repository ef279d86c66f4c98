#include "write/write_session.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "utils/clean_path.hpp"
#include "utils/confined_writes.hpp"
#include "utils/files.hpp"
#include "utils/json.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"
#include "write/managed_fs.hpp"
#include "write/protected_path.hpp"

namespace zelvo::write {

Result<std::shared_ptr<WriteSession>> NewWriteSession(WriteSessionOptions options) {
  if (utils::IsBlank(options.ProjectDir)) return Fail("projectDir é obrigatório");
  options.ProjectDir = ZELVO_TRY(utils::AbsolutePath(options.ProjectDir));
  if (!options.VaultDir.empty()) options.VaultDir = ZELVO_TRY(utils::AbsolutePath(options.VaultDir));
  utils::TimePoint started_at = options.Now == utils::TimePoint{} ? utils::Clock::now() : options.Now;
  return std::shared_ptr<WriteSession>(new WriteSession(std::move(options), started_at));
}

WriteSession::WriteSession(WriteSessionOptions options, utils::TimePoint started_at)
    : options_(std::move(options)), started_at_(started_at) {
  manifest_.Version = "1";
  manifest_.GeneratedAt = utils::FormatRFC3339(started_at_);
  manifest_.DryRun = options_.DryRun;
}

bool WriteSession::IsProtected(const std::string& path) const {
  if (options_.VaultDir.empty()) return IsProtectedKnowledgePath(path);
  auto absolute = utils::AbsolutePath(path);
  return IsProtectedKnowledgePath(absolute ? *absolute : path, options_.VaultDir);
}

std::string WriteSession::DisplayPath(const std::string& path) const {
  if (utils::IsBlank(path)) return "";
  auto absolute = utils::AbsolutePath(path);
  if (!absolute) return path;
  std::string relative = utils::RelativePath(options_.ProjectDir, *absolute);
  if (relative == ".." || relative.starts_with("../") || relative.starts_with('/')) return *absolute;
  return relative;
}

void WriteSession::Record(const std::string& path, Decision decision) {
  ManifestEntry entry;
  entry.Path = DisplayPath(path);
  entry.Checksum = std::move(decision.checksum);
  entry.Strategy = decision.strategy.String();
  entry.Action = std::move(decision.action);
  entry.Backup = DisplayPath(decision.backup);
  entry.Target = DisplayPath(decision.target.empty() ? path : decision.target);
  manifest_.Files.push_back(std::move(entry));
}

Result<void> WriteSession::Finish() const {
  if (options_.DryRun) return {};
  const std::string state_dir = utils::JoinPath(options_.ProjectDir, ".zelvo");
  utils::ConfineWrites in_project(options_.ProjectDir);
  ZELVO_TRY(utils::EnsureDir(state_dir));
  return utils::WriteFileAtomic(utils::JoinPath(state_dir, "manifest.json"), utils::DumpJSONFile(ManifestToJSON(manifest_)), 0644);
}

void WriteSession::PrintSummary(std::ostream* out) const {
  if (out == nullptr) return;
  *out << '\n' << (options_.DryRun ? "Resumo dry-run" : "Resumo de escrita") << ":\n";
  for (const ManifestEntry& entry : manifest_.Files) {
    *out << fmt::format("- {} {} ({})\n", entry.Action, entry.Path, entry.Strategy);
  }
}

}  // namespace zelvo::write
