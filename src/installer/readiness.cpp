/*
 * Pairs three tools' commands with their display names and leaves the readiness test to the
 * environment module, whose result is passed on unchanged, failures included.
 */
#include "installer/readiness.hpp"

#include "environment/command_ready.hpp"

namespace zelvo::installer {

ToolCommand NodeCommand() { return {"node", "Node.js"}; }
ToolCommand ClaudeCommand() { return {"claude", "Claude Code"}; }
ToolCommand CodexCommand() { return {"codex", "Codex CLI"}; }

Result<void> RequireToolReady(const edges::ProcessRunner& programs, const ContextPtr& context,
                              const ToolCommand& tool) {
  return environment::RequireCommandReady(programs, context, tool.command, tool.label);
}

}  // namespace zelvo::installer
