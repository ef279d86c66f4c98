// The bridge's bootstrap routes: starting a run and listing past runs.
#include <thread>

#include "core/studio_setup/studio_setup.hpp"
#include "studio/answers.hpp"
#include "studio/engines.hpp"
#include "studio/request_records.hpp"
#include "studio/server.hpp"

namespace zelvo::studio {

void Server::bootstrapStart(const httplib::Request& request, httplib::Response& response) {
  auto start = decodeBootstrapRequest(request.body);
  if (!start) return writeError(response, 400, kInvalidPayload);
  if (!claim(bootstrapRunning)) return writeJSON(response, utils::Json{{"status", "running"}});
  config::Setup setup = core::StudioSetup(projectDir);
  auto self = shared_from_this();
  std::thread([self, setup, request = *start] {
    auto done = runBootstrap(self->lifetime, self->projectDir, setup, *request, *self->hub);
    if (!done) {
      self->hub->Emit(core::NewEvent("bootstrap:phase:error", "done", "", done.error().message(), "error", "error"));
    }
    self->release(self->bootstrapRunning);
  }).detach();
  writeJSON(response, utils::Json{{"status", "started"}});
}

void Server::bootstrapHistoryRoute(const httplib::Request&, httplib::Response& response) {
  auto sessions = bootstrapHistory(projectDir);
  if (!sessions) return writeError(response, 500, sessions.error().message());
  writeJSON(response, *sessions);
}

}  // namespace zelvo::studio
