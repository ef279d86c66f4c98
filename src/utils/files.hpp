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
Result<void> WriteFileText(const std::string& path, std::string_view content, mode_t mode = 0644);

// Replaces a user's file without ever leaving it half-written: writes a
// temporary file beside the real target and renames it over. An existing
// file keeps its mode, and a symbolic link is written through to its target
// (the link itself stays). New files get `mode`.
Result<void> WriteFileAtomic(const std::string& path, std::string_view content, mode_t mode = 0644);

// The system's text for an errno value, in the form used inside messages.
std::string SystemReason(int error_number);

}  // namespace zelvo::utils
