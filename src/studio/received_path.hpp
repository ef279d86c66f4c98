// Paths that arrive in requests. Only a leading "~" is expanded: a page or
// a local program must not learn the bridge's environment by naming $HOME
// or ${ZELVO_CLOUD_SESSION_FILE} in a path and reading it back in an answer
// or an error.
#pragma once

#include <string>

#include "edges/environment.hpp"
#include "utils/error.hpp"

namespace zelvo::studio {

// Trimmed; a lone "~" or a leading "~/" becomes the home folder the
// bridge's environment names (edges::HomeFolder); cleaned and
// made absolute. "$NAME" and "${NAME}" stay as they are written, and since
// the setup and workspace code expand such references again, a path that
// holds one is refused. Errors name the path as it was received.
Result<std::string> ExpandReceivedPath(const edges::Environment& environment, const std::string& path);

}  // namespace zelvo::studio
