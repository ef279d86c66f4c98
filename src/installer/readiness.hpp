// Whether a tool that was installed or is about to be configured can really
// be started: a package manager may report success while the command is not
// yet on the search path, or is there but broken.
#pragma once

#include <string>

#include "edges/process_runner.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::installer {

// The command that starts a tool and the name the messages give it.
struct ToolCommand {
  std::string command;
  std::string label;
};

ToolCommand NodeCommand();
ToolCommand ClaudeCommand();
ToolCommand CodexCommand();

// Refreshes the search path, then requires the command to be found and to
// answer `--version` (bounded by the context).
Result<void> RequireToolReady(const edges::ProcessRunner& programs, const ContextPtr& context, const ToolCommand& tool);

}  // namespace zelvo::installer
