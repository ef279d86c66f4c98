#include "core/studio_setup/install_steps.hpp"

namespace zelvo::core {

void emitDiagnostic(Emitter& events, const std::string& target, const std::string& label, bool found) {
  events.Emit(found ? NewEvent("diagnostic:update", "diagnostic", target, label + " encontrado", "installed", "success")
                    : NewEvent("diagnostic:update", "diagnostic", target, label + " não encontrado", "missing",
                               "warning"));
}

void emitMCPDiagnostic(Emitter& events, const std::string& target, const std::string& label, bool configured) {
  events.Emit(configured
                  ? NewEvent("diagnostic:update", "diagnostic", target, label + " configurado", "configured", "success")
                  : NewEvent("diagnostic:update", "diagnostic", target, label + " não configurado", "pending",
                             "warning"));
}

installer::Confirmer studioConfirmer(Emitter& events) {
  return [&events](const installer::InstallPlan& plan) -> Result<bool> {
    events.Emit(NewEvent("install:progress", "install", plan.Name, "Método: " + plan.Method, "installing", "info"));
    for (const std::string& command : plan.Commands) {
      events.Emit(NewEvent("log", "install", plan.Name, command, "", "info"));
    }
    return true;
  };
}

}  // namespace zelvo::core
