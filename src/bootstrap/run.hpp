// The bootstrap engine's entry point: one run from the request to the
// closing notes, reported as events.
#pragma once

#include <string>

#include "bootstrap/request.hpp"
#include "config/setup.hpp"
#include "edges/engine_edges.hpp"
#include "events/emitter.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::bootstrap {

// Event payload of the run's progress.
struct BootstrapProgress {
  int percent = 0;      // "percent"
  int phase = 0;        // "phase": 1-based among the selected phases
  int total = 0;        // "total"
  std::string elapsed;  // "elapsed"
};
void to_json(utils::OrderedJson& json, const BootstrapProgress& progress);

// (index + phase_progress) / total as a rounded percent, at most 100.
int ProgressPercent(int index, int total, double phase_progress);

// Normalises the request, scans the project, runs every selected phase
// through the runtime and writes the documents, the README and the closing
// notes into the target folder. `project_dir` receives the session record;
// only the setup's vault path is read. Stops at the first error. The runtime
// runs through the edges' runner.
Result<void> RunBootstrap(const ContextPtr& ctx, const edges::EngineEdges& edges, const std::string& project_dir,
                          const config::Setup& setup, const BootstrapRequest& request, events::Emitter* emitter);

}  // namespace zelvo::bootstrap
