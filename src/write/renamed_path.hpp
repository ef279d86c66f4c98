// Names for the new copies written beside files and folders that must not be
// touched: settings.json -> settings.zelvo-new-1.json, hooks -> hooks.zelvo-new-1.
#pragma once

#include <string>
#include <string_view>

namespace zelvo::write {

// The name "<stem>.zelvo-new-<counter><extension>", split at the last "."
// (a name whose only "." is its first character has no extension).
std::string RenamedName(std::string_view name, int counter);

// The first renamed sibling of `path` (counter 1, 2, 3, ...) that does not
// exist; a dangling symbolic link counts as existing.
std::string NextRenamedPath(const std::string& path);

}  // namespace zelvo::write
