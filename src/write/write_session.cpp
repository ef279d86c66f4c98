/*
 * Sets up a session and keeps its record. The factory makes the folders absolute and fixes the
 * start time, and the constructor copies these into the manifest's header. Each decision then
 * passes through Record, which appends one entry. Finish and PrintSummary only read that list, so
 * they belong after the last write.
 */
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
  if (utils::IsBlank(options.project_dir)) return Fail("projectDir é obrigatório");
  // Made absolute before the session exists, because DisplayPath measures other absolute paths
  // against it.
  options.project_dir = ZELVO_TRY(utils::AbsolutePath(options.project_dir));
  if (!options.vault_dir.empty()) options.vault_dir = ZELVO_TRY(utils::AbsolutePath(options.vault_dir));
  utils::TimePoint started_at = options.now == utils::TimePoint{} ? utils::Clock::now() : options.now;
  // The constructor is private, so std::make_shared could not call it; this friend function can.
  return std::shared_ptr<WriteSession>(new WriteSession(std::move(options), started_at));
}

WriteSession::WriteSession(WriteSessionOptions options, utils::TimePoint started_at)
    : options_(std::move(options)), started_at_(started_at) {
  manifest_.version = "1";
  manifest_.generated_at = utils::FormatRFC3339(started_at_);
  manifest_.dry_run = options_.dry_run;
}

bool WriteSession::IsProtected(const std::string& path) const {
  if (options_.vault_dir.empty()) return IsProtectedKnowledgePath(path);
  auto absolute = utils::AbsolutePath(path);
  return IsProtectedKnowledgePath(absolute ? *absolute : path, options_.vault_dir);
}

std::string WriteSession::DisplayPath(const std::string& path) const {
  if (utils::IsBlank(path)) return "";
  auto absolute = utils::AbsolutePath(path);
  if (!absolute) return path;
  std::string relative = utils::RelativePath(options_.project_dir, *absolute);
  // With the project "/p", "/p/a.txt" is shown as "a.txt", while "/q/a.txt" would give
  // "../q/a.txt" and is shown absolute. Testing for "../" rather than ".." keeps a file named
  // "..data" inside the project relative.
  if (relative == ".." || relative.starts_with("../") || relative.starts_with('/')) return *absolute;
  return relative;
}

void WriteSession::Record(const std::string& path, Decision decision) {
  ManifestEntry entry;
  entry.path = DisplayPath(path);
  entry.checksum = std::move(decision.checksum);
  entry.strategy = decision.strategy.String();
  entry.action = std::move(decision.action);
  entry.backup = DisplayPath(decision.backup);
  // An empty target means the content went to the path itself, so the entry names a target even
  // when nothing was renamed.
  entry.target = DisplayPath(decision.target.empty() ? path : decision.target);
  manifest_.files.push_back(std::move(entry));
}

Result<void> WriteSession::Finish() const {
  if (options_.dry_run) return {};
  const std::string state_dir = utils::JoinPath(options_.project_dir, ".zelvo");
  // Declared ahead of both writes so that the state folder and the manifest are created under the
  // confinement.
  utils::ConfineWrites in_project(options_.project_dir);
  ZELVO_TRY(utils::EnsureDir(state_dir));
  return utils::WriteFileAtomic(utils::JoinPath(state_dir, "manifest.json"), utils::DumpJSONFile(ManifestToJSON(manifest_)), 0644);
}

void WriteSession::PrintSummary(std::ostream* out) const {
  if (out == nullptr) return;
  *out << '\n' << (options_.dry_run ? "Resumo dry-run" : "Resumo de escrita") << ":\n";
  for (const ManifestEntry& entry : manifest_.files) {
    *out << fmt::format("- {} {} ({})\n", entry.action, entry.path, entry.strategy);
  }
}

}  // namespace zelvo::write
