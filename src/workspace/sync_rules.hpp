// Which files a workspace synchronisation carries, in both directions.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zelvo::workspace {

// Folders never entered locally and never written from a pull.
inline constexpr std::array<std::string_view, 9> kIgnoredDirs = {
    ".zelvo", ".cache", ".git", ".obsidian", "build", "coverage", "dist", "node_modules", "vendor"};
// Compared in lower case, dot included.
inline constexpr std::array<std::string_view, 18> kIgnoredExtensions = {
    ".7z", ".bmp", ".dll", ".exe", ".gif", ".ico", ".jpg", ".jpeg", ".msi",
    ".pdf", ".png", ".so", ".tar", ".tmp", ".webp", ".zip", ".woff", ".woff2"};
// Larger files are left alone.
inline constexpr std::size_t kMaxFileSize = 2 * 1024 * 1024;
// Only the first bytes decide whether a file is binary.
inline constexpr std::size_t kBinaryProbe = 4096;
// Where remote versions of conflicting files are kept, below the folder.
inline constexpr std::string_view kConflictDir = "AI/Conflicts";

bool IsIgnoredDir(std::string_view name);

// What a write cut short by a crash leaves beside its target: zelvo's own
// temporary copies (".<name>.zelvo-tmp-XXXXXX", ".<name>.zelvo-XXXXXX") and
// write probes (".zelvo-write-check-XXXXXX"). They may hold part of a file
// and are never a note of the vault.
bool IsInterruptedWrite(std::string_view name);

// Blank names, editor leftovers ("~lock", "notes.md~", ".#notes.md"),
// interrupted writes and ignored extensions.
bool ShouldSkipFile(std::string_view name);

// Not empty and a zero byte among the first 4096.
bool IsBinary(std::string_view bytes);

// SHA-256 in lower-case hexadecimal, as the service writes hashes.
std::string ChecksumBytes(std::string_view bytes);

// A path from the service made relative: backslashes become slashes, blanks
// around and leading slashes go. Empty (refused) when an element is empty,
// "." or "..", or when the path holds a control character (NUL, escape
// sequences, line breaks: no file name of a note needs one, and a terminal
// or a later tool would take them as commands).
std::string CleanRelativePath(std::string_view path);

// Why a local relative path ("/" separated, valid UTF-8) cannot be sent as
// it is: the service and every teammate's pull would clean it to another
// name (CleanRelativePath), landing it on a different note. Empty when it
// can be sent.
std::string_view UnsendableNameReason(std::string_view relative);

// Whether `path` (relative, "/" separated) is the conflict folder.
bool IsConflictDir(std::string_view relative);

// Whether a cleaned remote path names a place where no synchronised file
// can live: inside an ignored folder (a pull could otherwise plant a git
// hook or an Obsidian plugin, or overwrite zelvo's own state), inside the
// conflict folder, or a file the local scan would skip.
bool OutsideSynchronisedFiles(std::string_view key);

// A path as it may be shown: invalid UTF-8 and control characters replaced.
std::string DisplayPath(std::string_view path);

}  // namespace zelvo::workspace
