// Expansion of $NAME and ${NAME} references from the process environment,
// as in "$HOME/bin".
#pragma once

#include <string>
#include <string_view>

namespace zelvo::utils {

// Replaces each $NAME and ${NAME} (and the shell's one-character names such
// as $1) by the variable's value; an unset variable becomes empty. A "$"
// that starts no name stays as it is; "${" without its closing brace and
// "${}" are dropped.
std::string ExpandEnvironment(std::string_view text);

}  // namespace zelvo::utils
