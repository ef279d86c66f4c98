// Running Claude Code or Codex CLI once for a phase and reading its answer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bootstrap/request.hpp"
#include "edges/process_runner.hpp"
#include "events/emitter.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::bootstrap {

// The arguments for the request's runtime. Claude Code refuses to skip its
// permission checks as root, so `as_root` leaves that flag out.
std::vector<std::string> BootstrapRuntimeArgs(const BootstrapRequest& request, bool as_root);

// Runs the request's runtime with the prompt on its standard input, in the
// project folder, and returns its trimmed standard output. Standard-error
// lines are relayed as warnings and end up in the failure message; they are
// never part of the answer (Codex CLI prints its whole transcript there).
// Cancelling `ctx` kills the runtime and everything it started. The runtime
// is found and started through `programs`.
Result<std::string> InvokeBootstrapRuntime(const ContextPtr& ctx, const edges::ProcessRunner& programs,
                                           const std::string& prompt, events::Emitter& emitter,
                                           const BootstrapRequest& request);

// The file blocks of an answer: path as written by the runtime → content
// followed by one line feed. Later blocks for a path replace earlier ones.
std::map<std::string, std::string> ParseBootstrapFiles(std::string_view output);

}  // namespace zelvo::bootstrap
