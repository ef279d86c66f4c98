// The studio bridge: the local HTTP server through which the desktop app
// drives zelvo, with its JSON routes and its event stream.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "edges/engine_edges.hpp"
#include "events/hub.hpp"
#include "http/http_exchange.hpp"
#include "http/http_server.hpp"
#include "studio/event_stream.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::studio {

class Server {
 public:
  static constexpr std::size_t kHistoryLimit = 500;
  static constexpr std::size_t kMaxBodyBytes = 1 << 20;

  // `named_origins`: origins the user allowed beside the app's own (the
  // app's development server), already checked by NamedOrigin. The runs
  // and routes reach programs, the clock and the environment through
  // `engine_edges`.
  Server(std::string project_dir, std::vector<std::string> named_origins, edges::EngineEdges engine_edges);
  ~Server();

  const std::string& ProjectDir() const { return project_dir; }

  // Answers what needs no blocking work on the network thread (the caller
  // checks, OPTIONS, the health answer); true when it answered.
  bool AnswerAtOnce(const http::Request& request, http::Response& response) const;
  // Answers one request that passed the caller checks.
  void Route(const http::Request& request, http::Response& response);

  // The HTTP server's limits for the bridge.
  static http::HttpLimits Limits();

  // Listens on `address` (a loopback "host:port"; port 0 picks a free one),
  // serves on the server's own threads and returns "http://ip:port", the
  // address actually bound, at once. Runs started here follow `context`.
  Result<std::string> ListenAndServe(const ContextPtr& context, const std::string& address);

  // Stops accepting, closes the connections (event streams included) and
  // waits for the requests being answered and the runs going on (which stop
  // their runtime or installer child once `context` has ended), at most
  // `limit`. True when every thread of the server has been joined.
  bool Shutdown(std::chrono::milliseconds limit);

 private:
  // The caller checks, the cross-origin headers and OPTIONS; true when the
  // request has been answered here.
  bool Screen(const http::Request& request, http::Response& response) const;
  // Starts a run on the server's threads; false when shutting down.
  bool StartRun(std::function<void()> run);

  void Health(http::Response& response) const;
  void Status(http::Response& response);
  void Events(http::Response& response);
  void Run(const http::Request& request, http::Response& response);
  void Vault(const http::Request& request, http::Response& response, bool create);
  void Open(const http::Request& request, http::Response& response);
  void CloudStatus(const http::Request& request, http::Response& response);
  void CloudAuth(const http::Request& request, http::Response& response, bool registering);
  void CloudLogout(const http::Request& request, http::Response& response);
  void Workspaces(const http::Request& request, http::Response& response);
  void WorkspaceSync(const http::Request& request, http::Response& response);
  void WorkspaceResource(const http::Request& request, http::Response& response);
  void BootstrapStart(const http::Request& request, http::Response& response);
  void BootstrapHistoryRoute(const http::Request& request, http::Response& response);

  // Test-and-set of a run flag under `mu`; false when that run is going on.
  bool Claim(bool& flag);
  void Release(bool& flag);

  std::string project_dir;
  std::vector<std::string> named_origins;
  edges::EngineEdges engine_edges;
  std::shared_ptr<events::Hub> hub;
  // The live events' stream text, shared by the open streams.
  std::shared_ptr<EncodedEvents> encoded_events = std::make_shared<EncodedEvents>();
  // What every route and run emits through: the hub, then the open streams.
  StreamingEmitter emitter;
  std::unique_ptr<http::HttpServer> listener;
  // The serving context: what the requests and runs started here follow.
  ContextPtr lifetime = Context::Background();
  std::mutex mu;
  bool running = false;
  bool bootstrap_running = false;
  std::atomic<int> port{0};
  std::string bound_ip = "127.0.0.1";
};

std::shared_ptr<Server> New(const std::string& project_dir, std::vector<std::string> named_origins,
                            edges::EngineEdges engine_edges);

}  // namespace zelvo::studio
