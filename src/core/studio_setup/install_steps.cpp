#include "core/studio_setup/install_steps.hpp"

#include "environment/command_ready.hpp"
#include "environment/refresh_path.hpp"

namespace zelvo::core {

Result<void> ensureTool(const ContextPtr& context, Emitter& events, const std::string& target,
                        const std::string& label, const StepAction& action, const std::vector<std::string>& commands) {
  events.Emit(NewEvent("install:start", "install", target, "Verificando " + label + "...", "checking", "info"));
  auto fail = [&](const Error& error) {
    events.Emit(NewEvent("install:error", "install", target, error.message(), "error", "error"));
    return Fail(error);
  };
  if (auto done = action(); !done) return fail(done.error());
  environment::RefreshProcessPath();
  for (const std::string& command : commands) {
    if (command == "npm") continue;
    if (auto ready = environment::RequireCommandReady(context, command, label); !ready) return fail(ready.error());
  }
  events.Emit(NewEvent("install:success", "install", target, label + " instalado/configurado.", "installed", "success"));
  return {};
}

Result<void> ensureConfig(Emitter& events, const std::string& target, const std::string& label,
                          const StepAction& action) {
  events.Emit(NewEvent("config:start", "config", target, "Configurando " + label + "...", "installing", "info"));
  if (auto done = action(); !done) {
    events.Emit(NewEvent("config:error", "config", target, done.error().message(), "error", "error"));
    return done;
  }
  events.Emit(NewEvent("config:success", "config", target, label + " configurado.", "configured", "success"));
  return {};
}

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
