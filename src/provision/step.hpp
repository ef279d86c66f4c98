// One step of the install-and-configure sequence and the events it reports.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "events/emitter.hpp"
#include "utils/error.hpp"

namespace zelvo::provision {

enum class StepKind {
  kInstall,    // "install:start", then "install:success" or "install:error"
  kConfigure,  // "config:start", then "config:success" or "config:error"
  kQuiet,      // no event: a failure is returned as it is
  kNotice,     // a "log" event in step kNoticeStep; no action
};

// The `Step` field of notices, so listeners tell them from the output lines
// of installing processes.
inline constexpr const char* kNoticeStep = "provision";
inline constexpr events::EventStatus kNoticeSkipped = events::EventStatus::kSkipped;
inline constexpr events::EventStatus kNoticeRunning = events::EventStatus::kRunning;

using StepAction = std::function<Result<void>()>;

struct Step {
  StepKind kind = StepKind::kQuiet;
  std::string target;
  // The tool's name in the install and config messages; a notice's message.
  std::string label;
  StepAction action;
  // Asked when the step is reached (not when the plan is made); a false
  // answer passes over the step silently. Empty means always.
  std::function<bool()> when;
  // A notice's status: kNoticeSkipped or kNoticeRunning.
  events::EventStatus notice_status = events::EventStatus::kNone;
  // Set for a step nothing later needs (Obsidian): its failure, reported as
  // usual, is handed here and the steps after it still run. A cancellation
  // always stops the run.
  std::function<void(const Error&)> tolerate;
};

// Runs the steps in order and stops at the first failure, which the failing
// step has reported and which is returned; later steps do not run. A step
// that tolerates its failure is the exception.
Result<void> RunSteps(const std::vector<Step>& steps, events::Emitter& events);

}  // namespace zelvo::provision
