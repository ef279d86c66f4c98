/*
 * Holds the frame of a write session: its creation, the record of each outcome and the closing
 * manifest. Options are checked and the project folder made absolute before the object exists,
 * since the paths shown later are worked out against that folder. Record gathers entries in
 * memory, and both Finish and PrintSummary read them, so a session that never reaches Finish
 * leaves no manifest on disk.
 */
#include "utils/write_session.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/json.hpp"
#include "utils/managed_fs.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::utils {

Result<std::shared_ptr<WriteSession>> NewWriteSession(WriteSessionOptions options) {
  if (IsBlank(options.ProjectDir)) return Fail("projectDir é obrigatório");
  options.ProjectDir = ZELVO_TRY(managed_fs::AbsolutePath(options.ProjectDir));
  // A default-constructed time point, the clock's epoch, stands for "not given" and is replaced by
  // the current time.
  TimePoint started_at = options.Now == TimePoint{} ? Clock::now() : options.Now;
  return std::shared_ptr<WriteSession>(new WriteSession(std::move(options), started_at));
}

WriteSession::WriteSession(WriteSessionOptions options, TimePoint started_at)
    : options_(std::move(options)), started_at_(started_at) {
  manifest_.Version = "1";
  manifest_.GeneratedAt = FormatRFC3339(started_at_);
  manifest_.DryRun = options_.DryRun;
}

std::string WriteSession::DisplayPath(const std::string& path) const {
  if (IsBlank(path)) return "";
  auto absolute = managed_fs::AbsolutePath(path);
  if (!absolute) return path;
  std::string relative = RelativePath(options_.ProjectDir, *absolute);
  // Paths outside the project are shown in absolute form. The test is for "../" with its slash, so
  // that an inside name such as "..notes" still counts as relative.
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
  // An empty target means the write concerned the path itself; only a renamed copy supplies
  // another one.
  entry.Target = DisplayPath(decision.target.empty() ? path : decision.target);
  manifest_.Files.push_back(std::move(entry));
}

Result<void> WriteSession::Finish() const {
  // A dry run still fills the manifest in memory for the summary, but creates neither the state
  // folder nor the file.
  if (options_.DryRun) return {};
  const std::string state_dir = JoinPath(options_.ProjectDir, ".zelvo");
  ZELVO_TRY(managed_fs::MakeDirs(state_dir));
  return WriteFileAtomic(JoinPath(state_dir, "manifest.json"), DumpJSONFile(ManifestToJSON(manifest_)), 0644);
}

void WriteSession::PrintSummary(std::ostream* out) const {
  if (out == nullptr) return;
  *out << '\n' << (options_.DryRun ? "Resumo dry-run" : "Resumo de escrita") << ":\n";
  for (const ManifestEntry& entry : manifest_.Files) {
    *out << fmt::format("- {} {} ({})\n", entry.Action, entry.Path, entry.Strategy);
  }
}

}  // namespace zelvo::utils
