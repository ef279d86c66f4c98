// The step runners of the studio install run and the events they emit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/events/emitter.hpp"
#include "installer/installer.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::core {

using StepAction = std::function<Result<void>()>;

// Runs an installer action, then requires each command (npm aside) to start.
Result<void> ensureTool(const ContextPtr& context, Emitter& events, const std::string& target,
                        const std::string& label, const StepAction& action, const std::vector<std::string>& commands);

// Runs a configuration writer.
Result<void> ensureConfig(Emitter& events, const std::string& target, const std::string& label,
                          const StepAction& action);

void emitDiagnostic(Emitter& events, const std::string& target, const std::string& label, bool found);
void emitMCPDiagnostic(Emitter& events, const std::string& target, const std::string& label, bool configured);

// Accepts every plan and reports its method and commands as events.
installer::Confirmer studioConfirmer(Emitter& events);

}  // namespace zelvo::core
