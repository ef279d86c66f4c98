// The write session: every managed file and folder of one operation goes
// through it. Per path it decides to replace, preserve, rename, merge or
// append, backs up what it replaces under <project>/.zelvo/backups/<stamp>/,
// guards protected knowledge areas and records each decision in a manifest
// (<project>/.zelvo/manifest.json). A dry run decides and records only.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/error.hpp"
#include "utils/time_format.hpp"
#include "write/conflict_resolver.hpp"
#include "write/manifest.hpp"
#include "write/write_strategy.hpp"
#include "write/writer.hpp"

namespace zelvo::write {

struct WriteSessionOptions {
  std::string project_dir;                     // ProjectDir; required; stored absolute
  bool force = false;                          // overwrite managed files without asking
  bool safe = false;                           // never overwrite anything; wins over Force and the per-call force
  bool dry_run = false;                        // DryRun; decide and record, write nothing
  std::shared_ptr<ConflictResolver> resolver;  // may be null: conflicts take the safe defaults
  utils::TimePoint now{};                      // the session start; the epoch (zero) means the current time
  // The vault whose knowledge areas need a confirmation; stored absolute.
  // Empty: the knowledge-area test looks at whole paths.
  std::string vault_dir;
};

class WriteSession final : public Writer {
 public:
  // Creates `path` when absent; otherwise decides what to do with the folder
  // (or the file standing there). Returns ErrSkipped when the folder was
  // preserved, so that the caller writes nothing inside it.
  Result<void> EnsureDir(const std::string& path, bool force) override;

  // Creates the file when absent, records an identical file as unchanged,
  // and otherwise decides between replace, merge, append, rename and preserve.
  Result<std::string> WriteFile(const std::string& path, std::string_view content, bool force) override;

  // WriteFile; a file it creates (not in a dry run) then gets `new_file_mode`.
  Result<std::string> WriteConfigFile(const std::string& path, std::string_view content, bool force,
                                      std::optional<mode_t> new_file_mode = std::nullopt) override;

  // Creates the file when absent, records an identical file as unchanged;
  // an existing file is backed up and updated ("merge-owned"), or preserved
  // when the session is safe.
  Result<std::string> WriteOwnedParts(const std::string& path, std::string_view content) override;

  bool DryRun() const override { return options_.dry_run; }

  // Writes the manifest (not in a dry run).
  Result<void> Finish() const;

  // An empty line, "Resumo de escrita:" (or "Resumo dry-run:") and one line
  // per decision; nothing when `out` is null.
  void PrintSummary(std::ostream* out) const;

  // The path relative to the project folder when inside it ("." for the
  // folder itself), otherwise absolute; empty for a blank path.
  std::string DisplayPath(const std::string& path) const;

  const Manifest& manifest() const { return manifest_; }
  const WriteSessionOptions& options() const { return options_; }
  utils::TimePoint started_at() const { return started_at_; }

 private:
  friend Result<std::shared_ptr<WriteSession>> NewWriteSession(WriteSessionOptions options);

  enum class Conflict { FileDiffers, DirectoryWhereFileWanted, DirectoryExists, FileWhereDirectoryWanted };

  struct Decision {
    WriteStrategy strategy;
    std::string action;
    std::string checksum;
    std::string backup;
    std::string target;  // empty: the path itself
  };

  WriteSession(WriteSessionOptions options, utils::TimePoint started_at);
  // Whether the path lies in one of the vault's knowledge areas.
  bool IsProtected(const std::string& path) const;

  // write_session_strategy.cpp
  Result<WriteStrategy> ChooseStrategy(Conflict conflict, const std::string& path, bool is_protected, bool force);
  Result<WriteStrategy> AskResolver(Conflict conflict, const std::string& path, bool is_protected);
  Result<bool> ConfirmProtected(const std::string& path);

  // write_session_file.cpp
  Result<void> WriteResolved(const std::string& path, std::string_view content, bool is_protected, bool force);
  Result<void> CreateFile(const std::string& path, std::string_view content);
  Result<void> WriteOverFile(const std::string& path, std::string_view content, bool is_protected, bool force);
  Result<void> MergeIntoFile(const std::string& path, std::string_view content, const WriteStrategy& strategy);
  Result<void> WriteOverDirectory(const std::string& path, std::string_view content, bool is_protected, bool force);
  Result<void> WriteRenamedCopy(const std::string& path, std::string_view content);

  // write_session_dir.cpp
  Result<void> CreateDirectory(const std::string& path);
  Result<void> HandleExistingDirectory(const std::string& path, bool is_protected, bool force);
  Result<void> HandleFileWhereDirectoryWanted(const std::string& path, bool is_protected, bool force);
  Result<void> CreateRenamedDirectory(const std::string& path);

  // write_session_backup.cpp: copies `path` under the session's backup
  // folder and answers the absolute copy.
  Result<std::string> Backup(const std::string& path);

  // write_session_alias.cpp
  std::string ApplyAlias(const std::string& path) const;
  void AddAlias(const std::string& from, const std::string& to);

  void Record(const std::string& path, Decision decision);

  WriteSessionOptions options_;
  utils::TimePoint started_at_;
  Manifest manifest_;
  // Renamed folders, oldest first: absolute source -> absolute replacement.
  std::vector<std::pair<std::string, std::string>> aliases_;
};

// Fails with "projectDir é obrigatório" when ProjectDir is blank.
Result<std::shared_ptr<WriteSession>> NewWriteSession(WriteSessionOptions options);

}  // namespace zelvo::write
