// File-system steps of managed writing: examining a path, creating folders,
// copying for backups and swapping a file and a folder without ever leaving
// the path lost when a step fails. Errors read "<operation> <path>: <reason>".
// Every step that writes refuses links inside confined folders and writes as
// the invoking user (confined_writes.hpp, user_file_identity.hpp).
#pragma once

#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::write::managed_fs {

enum class PathKind { Absent, File, Directory, Other };

// What stands at `path`, following symbolic links; a path that cannot be
// examined counts as absent.
PathKind KindOf(const std::string& path);

// Whether `path` equals `folder` or lies below it (both cleaned absolute).
bool IsWithin(std::string_view path, std::string_view folder);

// Creates or truncates a file (mode 0644 when new).
Result<void> WriteNewFile(const std::string& path, std::string_view content);

// Creates the folder (and its parents) private to its owner (0700); an
// existing one is made private.
Result<void> MakePrivateDir(const std::string& path);

// Copies a file byte for byte (new file, the source's mode) or a folder
// recursively (folders 0755, files keep their modes, links recreated as links, sockets and
// pipes skipped) to `to`, creating its parents. Refuses to copy a folder into
// itself and anything that is neither a file nor a folder.
Result<void> CopyTree(const std::string& from, const std::string& to);

// Puts a file with `content` where a folder stands. The file is written
// beside the folder first, so a failed write leaves the folder in place.
Result<void> ReplaceDirectoryWithFile(const std::string& path, std::string_view content);

// Puts an empty folder where a file stands. The file is moved aside first
// and moved back when the folder cannot be created.
Result<void> ReplaceFileWithDirectory(const std::string& path);

}  // namespace zelvo::write::managed_fs
