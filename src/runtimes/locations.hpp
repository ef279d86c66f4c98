// Where the user-level folders and files of the two AI runtimes are.
//
// Claude Code has its own variable, CLAUDE_CONFIG_DIR: when set, Claude Code
// reads both its folder (settings, agents, commands, hooks) and its user
// configuration (.claude.json, where it looks for MCP servers) from there.
// ZELVO_CLAUDE_HOME only tells zelvo where to write the folder's files; it
// wins over CLAUDE_CONFIG_DIR for them, so a user (or a test) can keep
// zelvo's files apart. The MCP registration always goes where Claude Code
// reads it: ZELVO_CLAUDE_HOME never moves .claude.json.
// Every variable and the home folder come from the command's environment.
#pragma once

#include <string>

#include "edges/environment.hpp"
#include "utils/error.hpp"

namespace zelvo::runtimes {

// ZELVO_CLAUDE_HOME when not blank, else CLAUDE_CONFIG_DIR when not blank
// (made absolute), else <home>/.claude.
Result<std::string> ClaudeDir(const edges::Environment& environment);

// Claude Code's user configuration: <CLAUDE_CONFIG_DIR>/.claude.json when
// that variable is not blank (made absolute), else <home>/.claude.json.
Result<std::string> ClaudeUserConfigFile(const edges::Environment& environment);

// CODEX_HOME when not blank (made absolute), else <home>/.codex.
Result<std::string> CodexDir(const edges::Environment& environment);

}  // namespace zelvo::runtimes
