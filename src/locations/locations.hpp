// Where the user-level folders of the two AI runtimes are.
#pragma once

#include <string>

#include "utils/error.hpp"

namespace zelvo::locations {

// ZELVO_CLAUDE_HOME when not blank (made absolute), else <home>/.claude.
Result<std::string> ClaudeDir();

// CODEX_HOME when not blank (made absolute), else <home>/.codex.
Result<std::string> CodexDir();

}  // namespace zelvo::locations
