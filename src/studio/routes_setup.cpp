// The bridge's routes for the machine and the vault: health, environment
// status, the install run, vault analysis and creation, opening a path, and
// the event stream.
#include <thread>

#include "core/events/sse.hpp"
#include "core/studio_setup/environment_status.hpp"
#include "core/studio_setup/install_run.hpp"
#include "core/studio_setup/studio_setup.hpp"
#include "core/studio_setup/vault_analysis.hpp"
#include "studio/answers.hpp"
#include "studio/open_path.hpp"
#include "studio/engines.hpp"
#include "studio/request_records.hpp"
#include "studio/server.hpp"

namespace zelvo::studio {
namespace {

// How often an idle event stream checks that its client is still there.
constexpr std::chrono::seconds kStreamProbeInterval{5};

bool SendSSE(httplib::DataSink& sink, const core::Event& event) {
  bool written = true;
  auto sent = core::WriteSSE(
      [&](std::string_view bytes) -> Result<void> {
        written = sink.write(bytes.data(), bytes.size());
        return {};
      },
      event);
  // An event that cannot be encoded is skipped; a failed write ends the stream.
  return !sent || written;
}

}  // namespace

void Server::health(httplib::Response& response) const {
  writeJSON(response, utils::Json{{"name", "Zelvo Studio Core Bridge"}, {"status", "ok"}});
}

void Server::status(httplib::Response& response) {
  auto setup = core::StudioSetup(projectDir);
  writeJSON(response, utils::OrderedJson(core::StudioEnvironment(Context::Background(), projectDir, setup)));
}

void Server::events(httplib::Response& response) {
  response.set_header("Cache-Control", "no-cache");
  response.set_header("Connection", "keep-alive");
  auto subscription = std::make_shared<core::Subscription>(hub->Subscribe());
  response.set_chunked_content_provider(
      "text/event-stream",
      [subscription](std::size_t, httplib::DataSink& sink) {
        for (const core::Event& event : subscription->History) {
          if (!SendSSE(sink, event)) return false;
        }
        subscription->History.clear();
        while (true) {
          core::EventPtr event;
          auto received = subscription->Events->ReceiveFor(kStreamProbeInterval, event);
          if (received == core::EventQueue::ReceiveStatus::kClosed) break;
          if (received == core::EventQueue::ReceiveStatus::kTimeout) {
            // A comment line: ignored by EventSource, and the only way to
            // learn that a silent client has gone.
            if (!sink.write(": \n\n", 4)) return false;
            continue;
          }
          if (!SendSSE(sink, *event)) return false;
        }
        sink.done();
        return true;
      },
      [subscription](bool) { subscription->Unsubscribe(); });
}

void Server::run(const httplib::Request&, httplib::Response& response) {
  if (!claim(running)) return writeJSON(response, utils::Json{{"status", "running"}});
  config::Setup setup = core::StudioSetup(projectDir);
  auto self = shared_from_this();
  std::thread([self, setup] {
    auto done = core::RunStudioInstall(self->lifetime, self->projectDir, setup, self->hub.get());
    if (!done) {
      self->hub->Emit(core::NewEvent("install:error", "done", "", done.error().message(), "error", "error"));
    }
    self->release(self->running);
  }).detach();
  writeJSON(response, utils::Json{{"status", "started"}});
}

void Server::vault(const httplib::Request& request, httplib::Response& response, bool create) {
  auto body = DecodeBody<vaultPathRequest>(request.body);
  if (!body) return writeError(response, 400, body.error().message());
  auto analysis = create ? core::CreateStudioVaultTemplate(projectDir, body->Path, hub.get())
                         : core::AnalyzeStudioVault(projectDir, body->Path, hub.get());
  if (!analysis) return writeError(response, 400, analysis.error().message());
  writeJSON(response, utils::OrderedJson(*analysis));
}

void Server::open(const httplib::Request& request, httplib::Response& response) {
  auto body = DecodeBody<openPathRequest>(request.body);
  if (!body) return writeError(response, 400, body.error().message());
  auto target = resolveOpenPath(projectDir, body->Path, body->Base);
  if (!target) return writeError(response, 400, target.error().message());
  if (auto started = startDetachedProgram("xdg-open", {*target}); !started) {
    return writeError(response, 500, started.error().message());
  }
  utils::OrderedJson answer = utils::OrderedJson::object();
  answer["path"] = *target;
  answer["status"] = "opened";
  writeJSON(response, answer);
}

}  // namespace zelvo::studio
