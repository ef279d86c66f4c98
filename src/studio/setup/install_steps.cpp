/*
 * Builds the diagnostic and install-plan events of the studio run and sends them to the emitter.
 * The two diagnostic functions turn a flag into matching text, status and level through one shared
 * builder, while the confirmer reports a plan and accepts it.
 */
#include "studio/setup/install_steps.hpp"

namespace zelvo::studio::setup {

namespace {

// Fixes the kind and step, so diagnostic rows differ only in target, text, status and level.
events::Event DiagnosticEvent(const std::string& target, std::string message, events::EventStatus status,
                              events::EventLevel level) {
  return events::Event{.kind = events::EventKind::kDiagnosticUpdate,
                       .step = "diagnostic",
                       .target = target,
                       .message = std::move(message),
                       .status = status,
                       .level = level};
}

}  // namespace

// A missing tool is a warning, not an error, because the run goes on after the diagnosis.
void EmitDiagnostic(events::Emitter& events, const std::string& target, const std::string& label, bool found) {
  events.Emit(found ? DiagnosticEvent(target, label + " encontrado", events::EventStatus::kInstalled,
                                      events::EventLevel::kSuccess)
                    : DiagnosticEvent(target, label + " não encontrado", events::EventStatus::kMissing,
                                      events::EventLevel::kWarning));
}

// Uses kConfigured and kPending where EmitDiagnostic uses kInstalled and kMissing.
void EmitMCPDiagnostic(events::Emitter& events, const std::string& target, const std::string& label, bool configured) {
  events.Emit(configured ? DiagnosticEvent(target, label + " configurado", events::EventStatus::kConfigured,
                                           events::EventLevel::kSuccess)
                         : DiagnosticEvent(target, label + " não configurado", events::EventStatus::kPending,
                                           events::EventLevel::kWarning));
}

installer::Confirmer StudioConfirmer(events::Emitter& events) {
  // Captures the emitter by reference, so it must outlive the returned confirmer.
  return [&events](const installer::InstallPlan& plan) -> Result<bool> {
    events.Emit(events::Event{.kind = events::EventKind::kInstallProgress,
                              .step = "install",
                              .target = plan.name,
                              .message = "Método: " + plan.method,
                              .status = events::EventStatus::kInstalling,
                              .level = events::EventLevel::kInfo});
    // One log event per command, after the progress event: a plan with two commands gives three
    // events, and one with none gives just the first.
    for (const std::string& command : plan.commands) {
      events.Emit(events::Event{.kind = events::EventKind::kLog,
                                .step = "install",
                                .target = plan.name,
                                .message = command,
                                .level = events::EventLevel::kInfo});
    }
    // Reached for every plan, so this confirmer never declines or fails.
    return true;
  };
}

}  // namespace zelvo::studio::setup
