// The two entry points through which every managed file and folder is
// written. With an active write session they decide per path (replace, keep,
// rename, merge, append); without one they create what is missing.
#pragma once

#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::utils {

// Returned when a folder was preserved: the caller skips what it meant to
// write inside it and treats this as success.
inline const Error ErrSkipped = Sentinel("skipped", "operação ignorada");

Result<void> EnsureManagedDir(const std::string& path, bool force);
Result<void> WriteFileIfMissing(const std::string& path, std::string_view content, bool force);

// EnsureManagedDir where a preserved folder is an answer, not a failure:
// true when the caller may write inside the folder, false when it must not.
Result<bool> EnsureWritableDir(const std::string& path, bool force);

}  // namespace zelvo::utils
