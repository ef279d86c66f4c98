// How the process search path is widened and cleaned: the folders where
// user-level and platform tools usually live are appended, references to
// environment variables are expanded and repeated folders are dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::environment {

// The folders appended to every search path, in order. The two home-based
// ones are left out when the home folder is unknown. "/opt/homebrew/bin" is
// kept on Linux too: a missing folder costs nothing in a lookup.
std::vector<std::string> PlatformFolders(const std::optional<std::string>& home);

// The entries in order with $NAME and ${NAME} expanded, white space trimmed,
// blank entries dropped and every entry whose folder was already seen
// dropped. Folders are compared cleaned and without regard to letter case;
// the kept entry is the expanded text, not its cleaned form.
std::vector<std::string> UniqueEntries(const std::vector<std::string>& entries);

// The search path that `current` becomes: its own entries first, then the
// platform folders, joined by ":" after UniqueEntries.
std::string WidenedSearchPath(std::string_view current, const std::optional<std::string>& home);

}  // namespace zelvo::environment
