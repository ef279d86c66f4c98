// Which file paths a workspace holds. A path is stored exactly as every
// client will write it, so nothing is accepted that the zelvo client would
// clean into another name, refuse, or place outside the synchronised files.
#pragma once

#include <cstddef>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::cloud_service {

inline constexpr std::size_t kMaxPathBytes = 1024;
// The usual limit of one name on Linux file systems.
inline constexpr std::size_t kMaxPathPartBytes = 255;
// The largest file the client synchronises (2 MiB).
inline constexpr std::size_t kMaxFileBytes = 2 * 1024 * 1024;

// Fails with status 400 and a Portuguese reason naming the path when it is
// empty, too long, not UTF-8, holds a control character or a backslash, is
// absolute, has an empty, ".", ".." or hidden (dot) part, a part with blanks
// at either end or longer than a file name may be, or lies where the client
// never synchronises (ignored folders, AI/Conflicts, editor leftovers,
// ignored extensions).
Result<void> CheckWorkspacePath(std::string_view path);

// Fails with status 400 when a file's content cannot be a synchronised note:
// larger than kMaxFileBytes, not UTF-8, or holding a NUL byte (the client
// takes such a file for binary and never writes it).
Result<void> CheckWorkspaceContent(std::string_view path, std::string_view content);

}  // namespace zelvo::cloud_service
