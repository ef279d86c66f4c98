#include "studio/setup/install_steps.hpp"

namespace zelvo::studio::setup {

void emitDiagnostic(events::Emitter& events, const std::string& target, const std::string& label, bool found) {
  events.Emit(found ? events::NewEvent("diagnostic:update", "diagnostic", target, label + " encontrado", "installed", "success")
                    : events::NewEvent("diagnostic:update", "diagnostic", target, label + " não encontrado", "missing",
                               "warning"));
}

void emitMCPDiagnostic(events::Emitter& events, const std::string& target, const std::string& label, bool configured) {
  events.Emit(configured
                  ? events::NewEvent("diagnostic:update", "diagnostic", target, label + " configurado", "configured", "success")
                  : events::NewEvent("diagnostic:update", "diagnostic", target, label + " não configurado", "pending",
                             "warning"));
}

installer::Confirmer studioConfirmer(events::Emitter& events) {
  return [&events](const installer::InstallPlan& plan) -> Result<bool> {
    events.Emit(events::NewEvent("install:progress", "install", plan.Name, "Método: " + plan.Method, "installing", "info"));
    for (const std::string& command : plan.Commands) {
      events.Emit(events::NewEvent("log", "install", plan.Name, command, "", "info"));
    }
    return true;
  };
}

}  // namespace zelvo::studio::setup
