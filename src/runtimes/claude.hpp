// The agent team in the user's Claude Code folder: instructions, the seven
// agents, the team command, the hooks and the settings that wire them.
#pragma once

#include <string>

#include "config/setup.hpp"
#include "edges/environment.hpp"
#include "utils/error.hpp"
#include "write/writer.hpp"

namespace zelvo::runtimes {

// Writes everything through `writer`. `force` governs
// the folders, instructions, agents, command and hooks; settings.json is
// merged and written on its own terms. A preserved Claude folder is a
// silent success. All goes to ClaudeDir(environment).
Result<void> EnsureClaude(write::Writer& writer, const edges::Environment& environment, bool force,
                          const config::Setup& setup);

// Whether the 13 files are there and settings.json names the three hooks.
bool IsClaudeComplete(const edges::Environment& environment);

}  // namespace zelvo::runtimes
