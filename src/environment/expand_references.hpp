// Expansion of $NAME and ${NAME} references from the process environment,
// the way a search path entry such as "$HOME/bin" is meant.
#pragma once

#include <string>
#include <string_view>

namespace zelvo::environment {

// Replaces each $NAME and ${NAME} (and the shell's one-character names such
// as $1) by the variable's value; an unset variable becomes empty. A "$"
// that starts no name stays as it is; "${" without its closing brace and
// "${}" are dropped.
std::string ExpandReferences(std::string_view text);

}  // namespace zelvo::environment
