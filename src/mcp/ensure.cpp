/*
 * Writes the MCP configuration of each runtime the setup wants, Claude first; if that fails, Codex
 * is left untouched.
 */
#include "mcp/mcp.hpp"

namespace zelvo::mcp {

Result<void> Ensure(write::Writer& writer, const edges::Environment& environment, bool force, const config::Setup& setup) {
  if (setup.agent.WantsClaude()) ZELVO_TRY(WriteClaudeConfig(writer, environment, force, setup));
  if (setup.agent.WantsCodex()) ZELVO_TRY(WriteCodexConfig(writer, environment, setup));
  return {};
}

}  // namespace zelvo::mcp
