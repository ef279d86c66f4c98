// The bridge's calls into the workspace and bootstrap engines.
#include "studio/engines.hpp"

#include "bootstrap/request.hpp"
#include "bootstrap/run.hpp"
#include "bootstrap/session.hpp"
#include "edges/http_transport.hpp"
#include "studio/received_path.hpp"
#include "studio/request_records.hpp"
#include "utils/trim_space.hpp"
#include "workspace/bind.hpp"
#include "workspace/sync_summary.hpp"
#include "workspace/sync_vault.hpp"

namespace zelvo::studio {

// The header only declares this type, so its users hold it by shared pointer or reference and need
// not include the bootstrap request.
struct BootstrapStart {
  bootstrap::BootstrapRequest request;
};

Result<void> BindWorkspaceFolder(const std::string& folder, const std::string& workspace_id,
                                 const std::string& workspace_name) {
  return workspace::Bind(folder, workspace_id, workspace_name);
}

cloud::Access CloudAccess(const edges::EngineEdges& engine) {
  return cloud::Access{engine.environment, edges::CurlTransport()};
}

// Lets the engine fill a summary, then turns it into the JSON summary and a list of typed events.
// When the sync fails, the summary gathered so far is dropped with it. An unknown status word
// fails the whole call, although the sync itself has already run.
Result<SyncOutcome> SyncWorkspaceVault(const ContextPtr& context, const edges::EngineEdges& engine,
                                       const std::string& vault_path, const std::string& workspace_id, bool dry_run) {
  workspace::SyncSummary summary;
  // The sync takes the context by reference, so a null pointer has to be replaced before it is
  // dereferenced.
  const ContextPtr ctx = context ? context : Context::Background();
  const workspace::SyncOptions options{.dry_run = dry_run, .clock = engine.clock};
  ZELVO_TRY(workspace::SyncVault(*ctx, CloudAccess(engine), vault_path, workspace_id, options, summary));
  SyncOutcome outcome;
  outcome.summary = workspace::SummaryJSON(summary);
  for (const auto& event : summary.events) {
    // The sync's status words are event statuses; one that is not would be a
    // fault here, told rather than sent as something else.
    const events::EventStatus status = ZELVO_TRY(events::ParseEventStatus(event.status));
    outcome.events.push_back(SyncEntry{status, event.path, event.message});
  }
  return outcome;
}

// Works in two steps, body to JSON object and object to request; a failure in either returns its
// error and no start is made.
Result<std::shared_ptr<BootstrapStart>> DecodeBootstrapStart(const std::string& body) {
  auto object = ZELVO_TRY(ParseBodyObject(body));
  auto request = ZELVO_TRY(bootstrap::DecodeBootstrapRequest(object));
  return std::make_shared<BootstrapStart>(BootstrapStart{std::move(request)});
}

// Rewrites the paths inside `start`, so it has to come before RunStudioBootstrap, which hands the
// request on as it stands.
Result<void> ExpandReceivedBootstrapPaths(const edges::Environment& environment, BootstrapStart& start) {
  // The project path goes first: if the workspace path then fails, `start` already holds the
  // expanded project path.
  for (std::string* path : {&start.request.project_path, &start.request.workspace_path}) {
    // A blank path stays as it came instead of being expanded.
    if (!utils::IsBlank(*path)) *path = ZELVO_TRY(ExpandReceivedPath(environment, *path));
  }
  return {};
}

// The emitter is passed on by address, so it must live for as long as the run uses it. A null
// context becomes the background one, as in the sync.
Result<void> RunStudioBootstrap(const ContextPtr& context, const edges::EngineEdges& edges, const std::string& project_dir,
                          const config::Setup& setup, const BootstrapStart& start, events::Emitter& emitter) {
  return bootstrap::RunBootstrap(context ? context : Context::Background(), edges, project_dir, setup, start.request,
                                 &emitter);
}

Result<utils::OrderedJson> BootstrapHistory(const std::string& project_dir) {
  auto sessions = ZELVO_TRY(bootstrap::ListBootstrapSessions(project_dir));
  // Created as an array so that a project without sessions gives [] and not null. The sessions
  // keep the order in which they were listed.
  utils::OrderedJson list = utils::OrderedJson::array();
  for (const auto& session : sessions) list.push_back(session);
  return list;
}

Result<void> StartDetachedProgram(const edges::ProcessRunner& programs, const std::string& program,
                                  const std::vector<std::string>& args) {
  utils::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  // Success says only that the program was started; how it ends is not seen here.
  ZELVO_TRY(programs.StartDetached(spec));
  return {};
}

}  // namespace zelvo::studio
