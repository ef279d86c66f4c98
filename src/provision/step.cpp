#include "provision/step.hpp"

#include "utils/process.hpp"

namespace zelvo::provision {
namespace {

Result<void> RunInstallStep(const Step& step, events::Emitter& events) {
  events.Emit(events::NewEvent("install:start", "install", step.target, "Verificando " + step.label + "...", "checking",
                             "info"));
  if (auto done = step.action(); !done) {
    events.Emit(events::NewEvent("install:error", "install", step.target, done.error().message(), "error", "error"));
    return done;
  }
  events.Emit(events::NewEvent("install:success", "install", step.target, step.label + " instalado/configurado.",
                             "installed", "success"));
  return {};
}

Result<void> RunConfigureStep(const Step& step, events::Emitter& events) {
  events.Emit(events::NewEvent("config:start", "config", step.target, "Configurando " + step.label + "...",
                             "installing", "info"));
  if (auto done = step.action(); !done) {
    events.Emit(events::NewEvent("config:error", "config", step.target, done.error().message(), "error", "error"));
    return done;
  }
  events.Emit(events::NewEvent("config:success", "config", step.target, step.label + " configurado.", "configured",
                             "success"));
  return {};
}

Result<void> RunStep(const Step& step, events::Emitter& events) {
  switch (step.kind) {
    case StepKind::kInstall:
      return RunInstallStep(step, events);
    case StepKind::kConfigure:
      return RunConfigureStep(step, events);
    case StepKind::kQuiet:
      return step.action();
    case StepKind::kNotice:
      events.Emit(events::NewEvent("log", kNoticeStep, step.target, step.label, step.notice_status, "info"));
      return {};
  }
  return {};
}

}  // namespace

Result<void> RunSteps(const std::vector<Step>& steps, events::Emitter& events) {
  for (const Step& step : steps) {
    if (step.when && !step.when()) continue;
    auto done = RunStep(step, events);
    if (done) continue;
    if (!step.tolerate || Is(done.error(), utils::ErrCancelled)) return done;
    step.tolerate(done.error());
  }
  return {};
}

}  // namespace zelvo::provision
