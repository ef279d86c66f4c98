// Where every managed file and folder is written. The writer is passed to
// whoever writes, never looked up: a write session decides per path
// (replace, keep, rename, merge, append) and records each decision; the
// plain writer creates what is missing and replaces what it is asked to.
// Two operations running at once, on one thread or on two, each write
// through their own writer.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::write {

// Returned when a folder was preserved: the caller skips what it meant to
// write inside it and treats this as success.
inline const Error ErrSkipped = Sentinel("skipped", "operação ignorada");

class Writer {
 public:
  virtual ~Writer() = default;

  // Makes sure the folder exists; ErrSkipped when it was preserved.
  virtual Result<void> EnsureDir(const std::string& path, bool force) = 0;

  // Writes a managed file: creates it when absent, and otherwise keeps or
  // replaces it (a write session may also merge, append or write a renamed
  // copy beside it). Answers where the file asked for now stands: the path
  // itself, or its place inside a folder that was renamed aside.
  virtual Result<std::string> WriteFile(const std::string& path, std::string_view content, bool force) = 0;

  // Writes a configuration file the user may also edit, whose content the
  // caller already merged with what the file held (settings.json, mcp.json,
  // config.toml, .claude.json). A write session decides as for WriteFile;
  // the plain writer always rewrites it through a temporary file renamed
  // over it, so it is never left half-written, an existing file keeps its
  // mode and owner, and a symbolic link (a file linked from a dotfiles
  // folder) is written through, not replaced. A file this call creates gets
  // `new_file_mode` when one is given. Answers as WriteFile.
  virtual Result<std::string> WriteConfigFile(const std::string& path, std::string_view content, bool force,
                                              std::optional<mode_t> new_file_mode = std::nullopt) = 0;

  // Writes a configuration file of which zelvo owns only a part: its marked
  // block in config.toml, its named entries in mcp.json. `content` is the
  // file with that part updated and every other byte kept, so an existing
  // file is no conflict to settle: a write session updates it after a
  // backup, and preserves it only when it is safe (never overwrite). The
  // plain writer writes it as WriteConfigFile does. Answers the path.
  virtual Result<std::string> WriteOwnedParts(const std::string& path, std::string_view content) = 0;

  // True when nothing reaches the disk (a dry run): the caller then changes
  // nothing else either, such as a file's mode.
  virtual bool DryRun() const = 0;
};

// EnsureDir where a preserved folder is an answer, not a failure: true when
// the caller may write inside the folder, false when it must not.
Result<bool> EnsureWritableDir(Writer& writer, const std::string& path, bool force);

}  // namespace zelvo::write
