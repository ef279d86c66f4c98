/*
 * Answers the studio bridge's HTTP requests. ListenAndServe binds the listener and hands it two
 * callbacks: AnswerAtOnce screens a request and settles what needs no route, and Route dispatches
 * the rest by path. The listener, the hub and the bound address are shared between the server's
 * threads and the object itself, so the address is stored before serving starts and the threads
 * are stopped before the members go away. Claim and Release guard the run flags, and StartRun puts
 * the work on the listener's background threads.
 */
#include "studio/server.hpp"

#include <array>

#include "studio/answers.hpp"
#include "studio/caller_check.hpp"
#include "http/http_server.hpp"
#include "studio/listen_address.hpp"

namespace zelvo::studio {
namespace {

bool IsMethod(const http::Request& request, std::string_view method) { return request.method == method; }

void SetCrossOriginHeaders(const http::Request& request, http::Response& response) {
  // An allowed origin is named back, so no other page may read the answers.
  const std::string origin = request.Header("origin");
  // A request with no Origin gets "*"; one with an origin that passed Screen gets exactly that
  // origin back.
  response.SetHeader("Access-Control-Allow-Origin", origin.empty() ? "*" : origin);
  // The answer now depends on the request's Origin, so a cache must not reuse it for another one.
  if (!origin.empty()) response.SetHeader("Vary", "Origin");
  response.SetHeader("Access-Control-Allow-Methods", "GET, POST, PATCH, DELETE, OPTIONS");
  response.SetHeader("Access-Control-Allow-Headers", "Content-Type, Authorization");
  response.SetHeader("Access-Control-Expose-Headers", "Content-Type");
}

// Paths with a route of their own; every other path gets the health answer.
bool NamedRoute(const std::string& path) {
  // Keep this list in step with Route: a path handled there but absent here would get the health
  // answer and never reach its handler. "/api/workspaces/42" passes through the prefix test below,
  // while "/api/runs" matches nothing.
  static constexpr std::array<std::string_view, 15> kRoutes = {
      "/api/status",         "/api/events",          "/api/run",           "/api/cloud/status",
      "/api/cloud/login",    "/api/cloud/register",  "/api/cloud/logout",  "/api/workspaces/sync",
      "/api/workspaces",     "/api/vault/analyze",   "/api/vault/create",  "/api/bootstrap/start",
      "/api/bootstrap/history", "/api/open",         "/api/workspaces/"};
  return std::find(kRoutes.begin(), kRoutes.end(), path) != kRoutes.end() || path.starts_with("/api/workspaces/");
}

}  // namespace

// Members are built in declaration order, so hub exists before emitter takes a reference to it.
// The wake callback looks at listener only when called, and does nothing while there is none.
Server::Server(std::string project_dir, std::vector<std::string> named_origins, edges::EngineEdges engine_edges)
    : project_dir(std::move(project_dir)),
      named_origins(std::move(named_origins)),
      engine_edges(std::move(engine_edges)),
      hub(events::NewHub(kHistoryLimit)),
      emitter(*hub, [this] {
        if (listener) listener->WakeStreams();
      }) {}

Server::~Server() {
  // The handlers capture `this`, and mu, port and bound_ip are declared after listener, so they
  // would be destroyed before it. Stopping here ends the threads while those members still exist,
  // including threads that a timed-out Shutdown left behind.
  if (listener) listener->Stop(std::chrono::steady_clock::time_point::max());
}

std::shared_ptr<Server> New(const std::string& project_dir, std::vector<std::string> named_origins,
                            edges::EngineEdges engine_edges) {
  return std::make_shared<Server>(project_dir, std::move(named_origins), std::move(engine_edges));
}

bool Server::Screen(const http::Request& request, http::Response& response) const {
  // The port and address are the ones actually bound, which matters when port 0 was asked for.
  if (!AllowedHost(request.Header("host"), port.load(), bound_ip)) {
    WriteError(response, 403, "host não permitido");
    return true;
  }
  // A missing Origin passes, but a header that is present and empty is still checked.
  if (request.HasHeader("origin") && !AllowedOrigin(request.Header("origin"), named_origins)) {
    WriteError(response, 403, "origem não permitida");
    return true;
  }
  // Set only after both checks, so a refused request leaves with its 403 and without these
  // headers.
  SetCrossOriginHeaders(request, response);
  // Preflight requests end here for named and unnamed paths alike; otherwise the method checks in
  // Route would answer them with 405.
  if (IsMethod(request, "OPTIONS")) {
    response.status = 204;
    return true;
  }
  return false;
}

bool Server::AnswerAtOnce(const http::Request& request, http::Response& response) const {
  if (Screen(request, response)) return true;
  // False hands the request over to Route.
  if (NamedRoute(request.path)) return false;
  Health(response);
  return true;
}

http::HttpLimits Server::Limits() {
  http::HttpLimits limits;
  limits.max_body_bytes = kMaxBodyBytes;
  limits.busy_message = "conexões demais com o bridge; tente de novo";
  // Half a subscriber's queue: a flood wakes the streams before it fills.
  limits.stream_wake_burst = events::EventQueue::kCapacity / 2;
  return limits;
}

// `flag` must be a member guarded by mu. Of two simultaneous callers one gets true and has to call
// Release later; the other gets false and must not.
bool Server::Claim(bool& flag) {
  std::lock_guard lock(mu);
  if (flag) return false;
  flag = true;
  return true;
}

void Server::Release(bool& flag) {
  std::lock_guard lock(mu);
  flag = false;
}

// Also false before ListenAndServe has created a listener.
bool Server::StartRun(std::function<void()> run) { return listener && listener->RunInBackground(std::move(run)); }

void Server::Route(const http::Request& request, http::Response& response) {
  const std::string& path = request.path;
  // Refuses a wrong method before the handler runs. Routes called without it receive requests of
  // whatever method.
  auto only = [&](std::string_view method, auto&& handle) {
    if (!IsMethod(request, method)) return WriteError(response, 405, "método inválido");
    handle();
  };
  if (path == "/api/status") return Status(response);
  if (path == "/api/events") return Events(response);
  if (path == "/api/run") return only("POST", [&] { Run(request, response); });
  if (path == "/api/cloud/status") return only("GET", [&] { CloudStatus(request, response); });
  if (path == "/api/cloud/login") return only("POST", [&] { CloudAuth(request, response, false); });
  if (path == "/api/cloud/register") return only("POST", [&] { CloudAuth(request, response, true); });
  if (path == "/api/cloud/logout") return only("POST", [&] { CloudLogout(request, response); });
  // Has to come before the "/api/workspaces/" prefix test, which would otherwise take "sync" for a
  // workspace resource.
  if (path == "/api/workspaces/sync") return only("POST", [&] { WorkspaceSync(request, response); });
  if (path == "/api/workspaces") return Workspaces(request, response);
  if (path.starts_with("/api/workspaces/")) return WorkspaceResource(request, response);
  if (path == "/api/vault/analyze") return only("POST", [&] { Vault(request, response, false); });
  if (path == "/api/vault/create") return only("POST", [&] { Vault(request, response, true); });
  if (path == "/api/bootstrap/start") return only("POST", [&] { BootstrapStart(request, response); });
  if (path == "/api/bootstrap/history") return only("GET", [&] { BootstrapHistoryRoute(request, response); });
  if (path == "/api/open") return only("POST", [&] { Open(request, response); });
  // Reached only when Route is called without AnswerAtOnce, which already settles unnamed paths.
  Health(response);
}

Result<std::string> Server::ListenAndServe(const ContextPtr& context, const std::string& address) {
  const ListenAddress listen = ZELVO_TRY(ParseLoopbackAddress(address));
  lifetime = context;
  http::HttpHandlers handlers;
  handlers.answer_at_once = [this](const http::Request& request, http::Response& response) {
    return AnswerAtOnce(request, response);
  };
  handlers.answer = [this](const http::Request& request, http::Response& response) { Route(request, response); };
  listener = std::make_unique<http::HttpServer>(std::move(handlers), Limits());
  auto bound = listener->Listen(listen.ip, listen.port);
  if (!bound) {
    // Without a listener, StartRun refuses and Shutdown returns true at once.
    listener.reset();
    return Fail(bound.error());
  }
  // Both are written before Serve, because Screen reads them on the server's threads and bound_ip
  // has no lock.
  bound_ip = bound->ip;
  port = bound->port;
  listener->Serve();
  return "http://" + URLHost(bound->ip) + ":" + std::to_string(bound->port);
}

bool Server::Shutdown(std::chrono::milliseconds limit) {
  if (!listener) return true;
  const bool joined = listener->Stop(std::chrono::steady_clock::now() + limit);
  // Closed after Stop, so runs that finish during the wait can still emit. When `joined` is false,
  // threads may still be using this object.
  hub->Close();
  return joined;
}

}  // namespace zelvo::studio
