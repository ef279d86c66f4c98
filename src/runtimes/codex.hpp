// The agent team in the user's Codex CLI folder: instructions, the prompt
// skeletons and one TOML agent file per role, derived from the Claude Code
// agent templates so that both runtimes share each persona.
#pragma once

#include <string>

#include "agents/spec.hpp"
#include "config/setup.hpp"
#include "edges/environment.hpp"
#include "utils/error.hpp"
#include "write/writer.hpp"

namespace zelvo::runtimes {

// Writes everything through `writer`. A preserved
// Codex folder is a silent success; a preserved prompts or agents folder
// skips only that part. All goes to CodexDir(environment).
Result<void> EnsureCodex(write::Writer& writer, const edges::Environment& environment, bool force,
                         const config::Setup& setup);

// Whether AGENTS.md, the seven agent files and prompts/RFC.md are there.
bool IsCodexComplete(const edges::Environment& environment);

// The three-line agent file of a persona: name, description and
// developer_instructions, each a one-line quoted TOML string.
Result<std::string> RenderCodexAgentFile(const agents::Spec& spec);

}  // namespace zelvo::runtimes
