// The bridge's bootstrap routes: starting a run and listing past runs.
#include "studio/setup/studio_setup.hpp"
#include "studio/answers.hpp"
#include "studio/engines.hpp"
#include "studio/request_records.hpp"
#include "studio/server.hpp"

namespace zelvo::studio {

void Server::BootstrapStart(const http::Request& request, http::Response& response) {
  auto start = DecodeBootstrapStart(request.body);
  if (!start) return WriteError(response, 400, kInvalidPayload);
  if (auto expanded = ExpandReceivedBootstrapPaths(engine_edges.environment, **start); !expanded) {
    return WriteError(response, 400, expanded.error().message());
  }
  // A damaged project file stops the run here: falling back to the defaults
  // would write into the default vault instead of the configured one.
  auto loaded = setup::LoadStudioSetup(engine_edges.environment, project_dir);
  if (!loaded) return WriteError(response, 400, loaded.error().message());
  if (!Claim(bootstrap_running)) return WriteJSON(response, utils::Json{{"status", "running"}});
  config::Setup setup = std::move(*loaded);
  // The server joins its runs before it goes, so they hold it by address.
  Server* self = this;
  const bool started = StartRun([self, setup, request = *start] {
    auto done = RunStudioBootstrap(self->lifetime, self->engine_edges, self->project_dir, setup, *request, self->emitter);
    if (!done) {
      self->emitter.Emit(events::Event{.kind = events::EventKind::kBootstrapPhaseError,
                                       .step = "done",
                                       .message = done.error().message(),
                                       .status = events::EventStatus::kError,
                                       .level = events::EventLevel::kError});
    }
    self->Release(self->bootstrap_running);
  });
  if (!started) {
    Release(bootstrap_running);
    return WriteError(response, 503, "bridge encerrando");
  }
  WriteJSON(response, utils::Json{{"status", "started"}});
}

void Server::BootstrapHistoryRoute(const http::Request&, http::Response& response) {
  auto sessions = BootstrapHistory(project_dir);
  if (!sessions) return WriteError(response, 500, sessions.error().message());
  WriteJSON(response, *sessions);
}

}  // namespace zelvo::studio
