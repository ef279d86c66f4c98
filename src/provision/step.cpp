/*
 * Walks a plan in order and puts the events of each step's kind around its action. RunSteps asks
 * the step's condition and passes it to RunStep, which picks the install, configure, quiet or
 * notice handling. Errors travel back up the same path, and RunSteps alone decides whether the run
 * goes on. Nothing is kept here between steps, so whatever they share lives in their callables.
 */
#include "provision/step.hpp"

#include "utils/process.hpp"

namespace zelvo::provision {
namespace {

using events::Event;
using events::EventKind;
using events::EventLevel;
using events::EventStatus;

// One event of an install step (`word` "install") or a configure step
// ("config").
Event StepEvent(EventKind kind, const char* word, const Step& step, std::string message, EventStatus status,
                EventLevel level) {
  return Event{.kind = kind,
               .step = word,
               .target = step.target,
               .message = std::move(message),
               .status = status,
               .level = level};
}

Result<void> RunInstallStep(const Step& step, events::Emitter& events) {
  events.Emit(StepEvent(EventKind::kInstallStart, "install", step, "Verificando " + step.label + "...",
                        EventStatus::kChecking, EventLevel::kInfo));
  // The error's text goes out in the event and the error itself is returned unchanged, so RunSteps
  // can still recognize a cancellation.
  if (auto done = step.action(); !done) {
    events.Emit(StepEvent(EventKind::kInstallError, "install", step, done.error().message(), EventStatus::kError,
                          EventLevel::kError));
    return done;
  }
  events.Emit(StepEvent(EventKind::kInstallSuccess, "install", step, step.label + " instalado/configurado.",
                        EventStatus::kInstalled, EventLevel::kSuccess));
  return {};
}

Result<void> RunConfigureStep(const Step& step, events::Emitter& events) {
  events.Emit(StepEvent(EventKind::kConfigStart, "config", step, "Configurando " + step.label + "...",
                        EventStatus::kInstalling, EventLevel::kInfo));
  if (auto done = step.action(); !done) {
    events.Emit(StepEvent(EventKind::kConfigError, "config", step, done.error().message(), EventStatus::kError,
                          EventLevel::kError));
    return done;
  }
  events.Emit(StepEvent(EventKind::kConfigSuccess, "config", step, step.label + " configurado.",
                        EventStatus::kConfigured, EventLevel::kSuccess));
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
      // A notice never calls its action, which may stay empty; calling an empty std::function
      // would throw.
      events.Emit(Event{.kind = EventKind::kLog,
                        .step = kNoticeStep,
                        .target = step.target,
                        .message = step.label,
                        .status = step.notice_status,
                        .level = EventLevel::kInfo});
      return {};
  }
  // Reached only when kind holds a value outside the enum; such a step counts as done.
  return {};
}

}  // namespace

Result<void> RunSteps(const std::vector<Step>& steps, events::Emitter& events) {
  for (const Step& step : steps) {
    if (step.when && !step.when()) continue;
    auto done = RunStep(step, events);
    if (done) continue;
    // With steps A, B and C where B tolerates failure, an ordinary failure of B still lets C run,
    // but a cancelled B returns before C. Without the second test, B would swallow the
    // cancellation.
    if (!step.tolerate || Is(done.error(), utils::ErrCancelled)) return done;
    step.tolerate(done.error());
  }
  return {};
}

}  // namespace zelvo::provision
