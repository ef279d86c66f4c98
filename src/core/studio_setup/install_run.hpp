// The desktop app's install-and-configure run: probe the machine, install
// what is missing, write every configuration, reporting each step as events.
#pragma once

#include <string>

#include "config/setup.hpp"
#include "core/events/emitter.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::core {

// Stops at the first failure and returns it; nothing already done is undone.
// A null emitter drops every event. The run opens its own write session on
// the calling thread and clears it on every way out.
Result<void> RunStudioInstall(const ContextPtr& context, const std::string& project_dir, const config::Setup& setup,
                              Emitter* emitter);

}  // namespace zelvo::core
