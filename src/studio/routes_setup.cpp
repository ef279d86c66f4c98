// The bridge's routes for the machine and the vault: health, environment
// status, the install run, vault analysis and creation, opening a path, and
// the event stream.
#include "studio/setup/environment_status.hpp"
#include "studio/answers.hpp"
#include "studio/engines.hpp"
#include "studio/event_stream.hpp"
#include "studio/open_path.hpp"
#include "studio/received_path.hpp"
#include "studio/request_records.hpp"
#include "studio/server.hpp"
#include "studio/setup/install_run.hpp"
#include "studio/setup/studio_setup.hpp"
#include "studio/setup/vault_analysis.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::studio {

void Server::Health(http::Response& response) const {
  WriteJSON(response, utils::Json{{"name", "Zelvo Studio Core Bridge"}, {"status", "ok"}});
}

// StudioSetup gives a setup directly, not a Result, so this route has no error answer of its own.
void Server::Status(http::Response& response) {
  auto setup = setup::StudioSetup(engine_edges.environment, project_dir);
  WriteJSON(response, utils::OrderedJson(setup::StudioEnvironment(lifetime, engine_edges, project_dir, setup)));
}

// Answers with a server-sent event stream. The hub subscription is taken here and handed to the
// body object, which the response shares ownership of.
void Server::Events(http::Response& response) {
  response.SetHeader("Content-Type", "text/event-stream");
  response.SetHeader("Cache-Control", "no-cache");
  response.stream = std::make_shared<EventStreamBody>(hub->Subscribe(), encoded_events);
}

void Server::Run(const http::Request&, http::Response& response) {
  // The claim lets one install run at a time; a second request gets "running" and starts nothing.
  // From here on, each way out has to release the claim, or no later install could start.
  if (!Claim(running)) return WriteJSON(response, utils::Json{{"status", "running"}});
  config::Setup setup = setup::StudioSetup(engine_edges.environment, project_dir);
  // The server joins its runs before it goes, so they hold it by address.
  Server* self = this;
  // `setup` is captured by value because the local variable is gone once this handler returns,
  // while the run may still be working.
  const bool started = StartRun([self, setup] {
    auto done =
        setup::RunStudioInstall(self->lifetime, self->engine_edges, self->project_dir, setup, &self->emitter);
    if (!done) {
      self->emitter.Emit(events::Event{.kind = events::EventKind::kInstallError,
                                       .step = "done",
                                       .message = done.error().message(),
                                       .status = events::EventStatus::kError,
                                       .level = events::EventLevel::kError});
    }
    // Released after the error event as well, so a failed install can be tried again.
    self->Release(self->running);
  });
  // The run was not accepted, so its own release will not happen and the claim is given back here.
  if (!started) {
    Release(running);
    return WriteError(response, 503, "bridge encerrando");
  }
  WriteJSON(response, utils::Json{{"status", "started"}});
}

// Analysis and creation share the decoding, path handling and answer; `create` only chooses the
// setup function. Both get the emitter, so they can report progress on the event stream.
void Server::Vault(const http::Request& request, http::Response& response, bool create) {
  auto body = DecodeBody<VaultPathRequest>(request.body);
  if (!body) return WriteError(response, 400, body.error().message());
  // A blank path keeps the setup's own message.
  std::string path = body->path;
  // `~/vault` arrives at the setup code as an absolute path, while a blank one is passed on
  // untouched, since ExpandReceivedPath would refuse it first.
  if (!utils::IsBlank(path)) {
    auto expanded = ExpandReceivedPath(engine_edges.environment, path);
    if (!expanded) return WriteError(response, 400, expanded.error().message());
    path = *expanded;
  }
  auto analysis = create ? setup::CreateStudioVaultTemplate(engine_edges, project_dir, path, &emitter)
                         : setup::AnalyzeStudioVault(engine_edges, project_dir, path, &emitter);
  if (!analysis) return WriteError(response, 400, analysis.error().message());
  WriteJSON(response, utils::OrderedJson(*analysis));
}

void Server::Open(const http::Request& request, http::Response& response) {
  auto body = DecodeBody<OpenPathRequest>(request.body);
  if (!body) return WriteError(response, 400, body.error().message());
  auto target = ResolveOpenPath(engine_edges.environment, project_dir, body->path, body->base);
  if (!target) return WriteError(response, 400, target.error().message());
  // The target is one separate argument and absolute, so it begins with "/" and xdg-open cannot
  // take it for an option. "opened" in the answer means that the opener was started, not that it
  // has shown the path.
  if (auto started = StartDetachedProgram(*engine_edges.runner, "xdg-open", {*target}); !started) {
    return WriteError(response, 500, started.error().message());
  }
  utils::OrderedJson answer = utils::OrderedJson::object();
  answer["path"] = *target;
  answer["status"] = "opened";
  WriteJSON(response, answer);
}

}  // namespace zelvo::studio
