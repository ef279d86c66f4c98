#include "mcp/mcp.hpp"

namespace zelvo::mcp {

Result<void> Ensure(write::Writer& writer, const std::string& project_dir, bool force, const config::Setup& setup) {
  if (setup.agent.WantsClaude()) ZELVO_TRY(WriteClaudeConfig(writer, project_dir, force, setup));
  if (setup.agent.WantsCodex()) ZELVO_TRY(WriteCodexConfig(writer, project_dir, setup));
  return {};
}

}  // namespace zelvo::mcp
