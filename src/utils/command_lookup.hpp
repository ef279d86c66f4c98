// Finding programs on the search path.
#pragma once

#include <optional>
#include <string>

namespace zelvo::utils {

// The path of the executable regular file that running `name` would start.
// A name containing "/" is checked as it is; other names are searched in the
// folders of $PATH, in order. Empty and relative entries of $PATH are skipped
// so that a program in whatever folder zelvo runs from is never picked up.
std::optional<std::string> ResolveCommand(const std::string& name);

bool CommandExists(const std::string& name);

}  // namespace zelvo::utils
