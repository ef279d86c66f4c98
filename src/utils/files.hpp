// Whole-file reading and writing.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "utils/error.hpp"

namespace zelvo::utils {

// The file's bytes; the error names the path and the system's reason.
Result<std::string> ReadFileText(const std::string& path);

// Reads a file someone else may have put there (a configuration found by a
// search): only a regular file, opened without blocking (a FIFO never
// hangs the reader), and at most `max_bytes` (a link to /dev/zero or a huge
// file is refused, not swallowed).
Result<std::string> ReadRegularFile(const std::string& path, std::size_t max_bytes);

// Writes the file whole through a temporary file renamed over the path, so
// an interruption leaves the previous state or the new one, never an empty
// or partial file. The file gets `mode`. Like every write helper here it
// refuses links inside confined folders and writes as the invoking user (see
// confined_writes.hpp, user_file_identity.hpp).
Result<void> WriteFileText(const std::string& path, std::string_view content, mode_t mode = 0644);

// Replaces a user's file without ever leaving it half-written: writes a
// temporary file beside the real target and renames it over. An existing
// file keeps its mode, owner and group (as far as the writer may give them),
// and a symbolic link is written through to its target (the link itself
// stays), except inside a confined folder, where a link is refused. New
// files get `mode`. A file without any write permission is refused, naming it.
Result<void> WriteFileAtomic(const std::string& path, std::string_view content, mode_t mode = 0644);

// Creates `path` whole with `content` only when nothing is there yet: true
// when it was created, false when the path was taken (left untouched). A
// kill leaves no file or the whole one, never an empty or partial one.
Result<bool> CreateFileExclusive(const std::string& path, std::string_view content, mode_t mode = 0644);

// Changes the mode of a regular file through the opened file, never through
// a path that could be swapped; anything else is left alone.
Result<void> SetRegularFileMode(const std::string& path, mode_t mode);

// Returned (wrapped, naming the file) when a file its owner made read-only
// would be replaced: zelvo leaves such a file as it is.
inline const Error ErrReadOnly = Sentinel("read-only", "arquivo somente leitura");

// Decides a file's new content from its current one (nothing when the file
// does not exist). Returning nothing leaves the file as it is.
using FileChange = std::function<Result<std::optional<std::string>>(const std::optional<std::string>& current)>;

// Read, change and replace a file that other writers (another zelvo run, the
// user's editor) may change at the same time, without losing their text:
// zelvo runs take the lock of the file's folder for the whole update, and
// just before the rename the file is checked to still be what was read
// (identity, size and modification time); when it changed, it is read and
// changed again. Every file the update read or replaced stays open until it
// ends: what an outside writer appended to one of them after it was read
// (even in the instant before a rename) is taken into the text changed
// again (a writer still holding a replaced file open is waited for a
// moment), and a file written over whole becomes that text. The last
// component must not be a symbolic link (a link's target would be read into
// the result); folder links above it are followed as the invoking user, so
// the kernel refuses what the user could not write.
// An existing file keeps its owner, group and mode; one without any write
// permission is refused with ErrReadOnly; a new one gets `new_mode`. True
// when the file was written.
Result<bool> UpdateFileAtomic(const std::string& path, const FileChange& change, mode_t new_mode = 0644);

// Temporary files are made beside their target under a fixed prefix and a
// random suffix, never the target's name plus a suffix: a name near the
// file system's limit still gets its temporary file.
inline constexpr std::string_view kTemporaryPrefix = ".zelvo-tmp-";
std::string TemporaryTemplateBeside(const std::string& target);

// Whether `name` is one that only zelvo's writers make for a temporary file
// (today's form and the earlier ones, which held the target's name).
bool IsZelvoTemporaryName(std::string_view name);

// Removes the temporary files a killed zelvo run left directly in `folder`:
// regular files with such names, last changed before `before` (to the
// nanosecond: a run restarted in the same second as the killed one still
// sweeps). Links and anything else are left alone. Returns how many were
// removed.
Result<int> RemoveStaleTemporaries(const std::string& folder, std::chrono::system_clock::time_point before);

// A private scratch file in `folder` (mode 0600) that no name points to: it
// disappears with its descriptor, also when the process is killed. Where
// the file system cannot make a nameless file, a short-lived temporary name
// is removed at once. The caller closes the descriptor.
Result<int> OpenScratchFile(const std::string& folder);

// The system's text for an errno value, in the form used inside messages.
std::string SystemReason(int error_number);

}  // namespace zelvo::utils
