// Whole-file reading and writing.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "utils/error.hpp"

namespace zelvo::utils {

// The file's bytes; the error names the path and the system's reason.
Result<std::string> ReadFileText(const std::string& path);

// Creates or truncates the file and writes the bytes (mode for new files).
// Like every write helper here it refuses links inside confined folders and
// writes as the invoking user (see confined_writes.hpp, user_file_identity.hpp).
Result<void> WriteFileText(const std::string& path, std::string_view content, mode_t mode = 0644);

// Replaces a user's file without ever leaving it half-written: writes a
// temporary file beside the real target and renames it over. An existing
// file keeps its mode, owner and group (as far as the writer may give them),
// and a symbolic link is written through to its target (the link itself
// stays), except inside a confined folder, where a link is refused. New
// files get `mode`.
Result<void> WriteFileAtomic(const std::string& path, std::string_view content, mode_t mode = 0644);

// Changes the mode of a regular file through the opened file, never through
// a path that could be swapped; anything else is left alone.
Result<void> SetRegularFileMode(const std::string& path, mode_t mode);

// The system's text for an errno value, in the form used inside messages.
std::string SystemReason(int error_number);

}  // namespace zelvo::utils
