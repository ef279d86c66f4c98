/*
 * Builds the events a studio install shows: diagnostic rows for tools and MCP servers, and the
 * progress and log lines of an install plan. The plan events come from the confirmer given to the
 * installer, which reports a plan at the moment it is asked to approve it.
 */
#include "core/studio_setup/install_steps.hpp"

namespace zelvo::core {

namespace {

Event DiagnosticEvent(const std::string& target, std::string message, EventStatus status, EventLevel level) {
  return Event{.kind = EventKind::kDiagnosticUpdate,
               .step = "diagnostic",
               .target = target,
               .message = std::move(message),
               .status = status,
               .level = level};
}

}  // namespace

// A tool that is not found is a warning, not an error.
void emitDiagnostic(Emitter& events, const std::string& target, const std::string& label, bool found) {
  events.Emit(found ? DiagnosticEvent(target, label + " encontrado", EventStatus::kInstalled, EventLevel::kSuccess)
                    : DiagnosticEvent(target, label + " não encontrado", EventStatus::kMissing, EventLevel::kWarning));
}

// Unlike a tool, an MCP server that is not configured is pending rather than missing.
void emitMCPDiagnostic(Emitter& events, const std::string& target, const std::string& label, bool configured) {
  events.Emit(configured
                  ? DiagnosticEvent(target, label + " configurado", EventStatus::kConfigured, EventLevel::kSuccess)
                  : DiagnosticEvent(target, label + " não configurado", EventStatus::kPending, EventLevel::kWarning));
}

// The returned function keeps a reference to the emitter, so the emitter must outlive every copy
// of it.
installer::Confirmer studioConfirmer(Emitter& events) {
  return [&events](const installer::InstallPlan& plan) -> Result<bool> {
    events.Emit(Event{.kind = EventKind::kInstallProgress,
                      .step = "install",
                      .target = plan.Name,
                      .message = "Método: " + plan.Method,
                      .status = EventStatus::kInstalling,
                      .level = EventLevel::kInfo});
    // Commands are logged in plan order before the answer is returned; a plan without commands
    // yields just the progress event.
    for (const std::string& command : plan.Commands) {
      events.Emit(Event{.kind = EventKind::kLog,
                        .step = "install",
                        .target = plan.Name,
                        .message = command,
                        .level = EventLevel::kInfo});
    }
    return true;
  };
}

}  // namespace zelvo::core
