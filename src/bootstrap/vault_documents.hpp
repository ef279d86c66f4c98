// Everything a bootstrap writes into its target folder (the vault or a
// workspace folder): only notes (no hidden part in the path), nothing outside
// that folder, and existing knowledge never overwritten: new text is
// appended after a separator. Every write is a locked read-change-rename
// (utils::UpdateFileAtomic), so an interrupted run never leaves half a note
// and a concurrent writer's text is never lost. The rule on links is in
// vault_file.cpp.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bootstrap/request.hpp"
#include "bootstrap/scan.hpp"
#include "bootstrap/session.hpp"
#include "events/emitter.hpp"
#include "utils/error.hpp"
#include "utils/time_format.hpp"

namespace zelvo::bootstrap {

struct BootstrapCompletion {
  std::string snapshot_path;             // SnapshotPath
  std::string timeline_path;             // TimelinePath
  std::vector<BootstrapFileItem> files;  // snapshot, timeline, index
};

struct VaultWrite {
  std::string status;      // "created", "updated", "unchanged" or "error"
  std::string clean_path;  // the cleaned relative path, or the given one when cleaning failed
  Result<void> result;
};

// While alive, the bootstrap writes of this thread first remove, once per
// folder, the temporary files that a killed zelvo run left there before
// `run_start` (utils::RemoveStaleTemporaries).
class StaleTemporarySweep {
 public:
  explicit StaleTemporarySweep(std::chrono::system_clock::time_point run_start);
  ~StaleTemporarySweep();
  StaleTemporarySweep(const StaleTemporarySweep&) = delete;
  StaleTemporarySweep& operator=(const StaleTemporarySweep&) = delete;

  // Sweeps `folder` unless this run already did.
  void Folder(const std::string& folder);

 private:
  std::chrono::system_clock::time_point run_start_;
  StaleTemporarySweep* previous_;
  std::set<std::string> swept_;
};

// The first part of a cleaned path that begins with a dot (".git",
// ".obsidian", ".bashrc"): a bootstrap writes notes only, never there.
std::optional<std::string> HiddenVaultPart(std::string_view clean_path);

// The relative path in "/" form, or why it may not be written.
Result<std::string> CleanVaultRelPath(std::string_view rel_path);
// Lexically, without resolving links.
bool IsWithinPath(const std::string& root, const std::string& target);

// What a write does to a note that is already there.
enum class ExistingNote {
  kAppend,  // the new text goes after a separator ("updated")
  kKeep,    // the note stays as it is ("unchanged")
};

VaultWrite WriteBootstrapVaultFile(const std::string& vault_path, std::string_view rel_path, std::string_view content,
                                   ExistingNote existing = ExistingNote::kAppend);

// Appends the line unless the file already holds it; `path` is absolute
// and must lie inside `root`. A read-only file fails with utils::ErrReadOnly.
Result<void> AppendIfMissing(const std::string& root, const std::string& path, std::string_view line);

Result<void> SeedBootstrapProjectReadme(const std::string& vault_path, const BootstrapRequest& request,
                                        const ProjectInventory& inventory, BootstrapSession& session, events::Emitter& emitter);

Result<BootstrapCompletion> WriteBootstrapSnapshot(const std::string& vault_path, const BootstrapRequest& request,
                                                   const ProjectInventory& inventory, const BootstrapSession& session,
                                                   utils::TimePoint started, utils::TimePoint now,
                                                   events::Emitter& emitter);

// The body as a note: as it is when it starts with a heading, else under
// the title and the project's link (`[[...]]` text, see note_links.hpp).
std::string EnsureMarkdownDocument(std::string_view title, std::string_view body, std::string_view project_link);

// Every note the README and the snapshot link to that the phases did not
// leave (a category without evidence, an answer without blocks) is written
// with the gap phrase, so that no link of the run leads nowhere; a note that
// is there stays as it is. The notes written, and those that failed.
std::vector<BootstrapFileItem> WriteMissingPhaseNotes(const std::string& vault_path, const BootstrapRequest& request,
                                                      events::Emitter& emitter);
std::string BootstrapFilesMarkdown(const std::vector<BootstrapFileItem>& files);
// "07:05", "01:00:00", "100:00:00"; negative counts as zero.
std::string FormatDuration(std::chrono::nanoseconds duration);

}  // namespace zelvo::bootstrap
