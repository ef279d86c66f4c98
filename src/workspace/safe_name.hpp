// One path element made from a name that comes from outside (a workspace
// name, a session identifier).
#pragma once

#include <string>
#include <string_view>

namespace zelvo::workspace {

// Trimmed; blank becomes "workspace"; "\", "/", ":" and NUL become "-".
// Never "." or "..": those become "-" and "--", so the element always stays
// inside the folder it is joined to.
std::string SafeName(std::string_view text);

}  // namespace zelvo::workspace
