// Whole-file reading and writing.
#pragma once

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

// The system's text for an errno value, in the form used inside messages.
std::string SystemReason(int error_number);

}  // namespace zelvo::utils
