// The desktop app's install-and-configure run: probe the machine, then the
// install-and-configure sequence with every install first, each step
// reported as events.
#pragma once

#include <string>

#include "config/setup.hpp"
#include "edges/engine_edges.hpp"
#include "events/emitter.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::studio::setup {

// Stops at the first failure and returns it; nothing already done is undone.
// A null emitter drops every event. The run writes through a write session
// of its own, whose manifest it saves only when everything succeeded.
// Programs are looked up and started through the engine's runner; the
// runtimes' folders and the home are where its environment puts them.
Result<void> RunStudioInstall(const ContextPtr& context, const edges::EngineEdges& engine,
                              const std::string& project_dir, const config::Setup& setup, events::Emitter* emitter);

}  // namespace zelvo::studio::setup
