// Which file or folder `/api/open` may hand to the desktop's opener.
#pragma once

#include <string>

#include "edges/environment.hpp"

#include "utils/error.hpp"

namespace zelvo::studio {

// Resolves the request's path: with base "vault" relative to the vault of
// the project's setup and never outside it; otherwise any existing path.
// The result is absolute and exists.
Result<std::string> ResolveOpenPath(const edges::Environment& environment, const std::string& project_dir, const std::string& path, const std::string& base);

// Whether `target` lies within `root` (both absolute), judged lexically.
bool IsInside(const std::string& root, const std::string& target);

}  // namespace zelvo::studio
