// The bridge's view of the workspace and bootstrap engines: binding a
// folder, synchronising a vault, starting a bootstrap run and listing runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cloud/access.hpp"
#include "config/setup.hpp"
#include "edges/engine_edges.hpp"
#include "events/emitter.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::studio {

Result<void> BindWorkspaceFolder(const std::string& folder, const std::string& workspace_id,
                                 const std::string& workspace_name);

struct SyncEntry {
  events::EventStatus status;
  std::string path;
  std::string message;
};

struct SyncOutcome {
  utils::OrderedJson summary;  // the summary as the app receives it
  std::vector<SyncEntry> events;
};

// What the bridge reaches the cloud through: its environment (the session's
// place, the service address) and libcurl.
cloud::Access CloudAccess(const edges::EngineEdges& engine);

// The sync's stamps come from the engine's clock, its session and service
// from the engine's environment.
Result<SyncOutcome> SyncWorkspaceVault(const ContextPtr& context, const edges::EngineEdges& engine,
                                       const std::string& vault_path, const std::string& workspace_id, bool dry_run);

// A decoded bootstrap request, opaque to the routes.
struct BootstrapStart;
Result<std::shared_ptr<BootstrapStart>> DecodeBootstrapStart(const std::string& body);
// The project and workspace folders expanded as received paths are.
Result<void> ExpandReceivedBootstrapPaths(const edges::Environment& environment, BootstrapStart& start);
Result<void> RunStudioBootstrap(const ContextPtr& context, const edges::EngineEdges& edges, const std::string& project_dir,
                          const config::Setup& setup, const BootstrapStart& request, events::Emitter& emitter);
Result<utils::OrderedJson> BootstrapHistory(const std::string& project_dir);

}  // namespace zelvo::studio

namespace zelvo::studio {

// Starts the program with the arguments, without waiting for it.
Result<void> StartDetachedProgram(const edges::ProcessRunner& programs, const std::string& program,
                                  const std::vector<std::string>& args);

}  // namespace zelvo::studio
