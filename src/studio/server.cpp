#include "studio/server.hpp"

#include <cerrno>
#include <sys/socket.h>
#include <thread>

#include "studio/answers.hpp"
#include "studio/caller_check.hpp"
#include "studio/connection_threads.hpp"
#include "utils/files.hpp"

namespace zelvo::studio {
namespace {

constexpr std::chrono::milliseconds kShutdownLimit{2000};
// A client gets this long for each read of its request; an idle kept-alive
// connection is closed after kKeepAliveSeconds.
constexpr int kReadTimeoutSeconds = 5;
constexpr int kKeepAliveSeconds = 5;
// Requests one kept-alive connection may carry before it is closed.
constexpr std::size_t kKeepAliveRequests = 10000;

bool IsMethod(const httplib::Request& request, std::string_view method) { return request.method == method; }

void SetCrossOriginHeaders(const httplib::Request& request, httplib::Response& response) {
  // An allowed origin is named back, so no other page may read the answers.
  const std::string origin = request.get_header_value("Origin");
  response.set_header("Access-Control-Allow-Origin", origin.empty() ? "*" : origin);
  if (!origin.empty()) response.set_header("Vary", "Origin");
  response.set_header("Access-Control-Allow-Methods", "GET, POST, PATCH, DELETE, OPTIONS");
  response.set_header("Access-Control-Allow-Headers", "Content-Type, Authorization");
  response.set_header("Access-Control-Expose-Headers", "Content-Type");
}

struct ListenAddress {
  std::string host;
  int port = 0;
};

Result<ListenAddress> ParseAddress(const std::string& address) {
  auto colon = address.rfind(':');
  if (colon == std::string::npos) return Fail(Errorf("endereço inválido: {}", address));
  ListenAddress parsed;
  parsed.host = address.substr(0, colon);
  if (parsed.host.size() >= 2 && parsed.host.front() == '[' && parsed.host.back() == ']') {
    parsed.host = parsed.host.substr(1, parsed.host.size() - 2);
  }
  if (parsed.host.empty()) parsed.host = "0.0.0.0";
  const std::string port = address.substr(colon + 1);
  try {
    std::size_t used = 0;
    parsed.port = std::stoi(port, &used);
    if (used != port.size() || parsed.port < 0 || parsed.port > 65535) throw std::out_of_range(port);
  } catch (const std::exception&) {
    return Fail(Errorf("endereço inválido: {}", address));
  }
  return parsed;
}

std::string URLHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

Server::Server(std::string project_dir) : projectDir(std::move(project_dir)), hub(core::NewHub(kHistoryLimit)) {}

std::shared_ptr<Server> New(const std::string& project_dir) { return std::make_shared<Server>(project_dir); }

bool Server::Screen(const httplib::Request& request, httplib::Response& response) const {
  if (!AllowedHost(request.get_header_value("Host"), port.load())) {
    writeError(response, 403, "host não permitido");
    return true;
  }
  if (request.has_header("Origin") && !AllowedOrigin(request.get_header_value("Origin"))) {
    writeError(response, 403, "origem não permitida");
    return true;
  }
  SetCrossOriginHeaders(request, response);
  if (IsMethod(request, "OPTIONS")) {
    response.status = 204;
    return true;
  }
  return false;
}

bool Server::claim(bool& flag) {
  std::lock_guard lock(mu);
  if (flag) return false;
  flag = true;
  return true;
}

void Server::release(bool& flag) {
  {
    std::lock_guard lock(mu);
    flag = false;
  }
  runsChanged.notify_all();
}

void Server::WaitForRuns(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu);
  runsChanged.wait_for(lock, limit, [this] { return !running && !bootstrapRunning; });
}

void Server::Route(const httplib::Request& request, httplib::Response& response) {
  const std::string& path = request.path;
  auto only = [&](std::string_view method, auto&& handle) {
    if (!IsMethod(request, method)) return writeError(response, 405, "método inválido");
    handle();
  };
  if (path == "/api/status") return status(response);
  if (path == "/api/events") return events(response);
  if (path == "/api/run") return only("POST", [&] { run(request, response); });
  if (path == "/api/cloud/status") return only("GET", [&] { cloudStatus(request, response); });
  if (path == "/api/cloud/login") return only("POST", [&] { cloudAuth(request, response, false); });
  if (path == "/api/cloud/register") return only("POST", [&] { cloudAuth(request, response, true); });
  if (path == "/api/cloud/logout") return only("POST", [&] { cloudLogout(request, response); });
  if (path == "/api/workspaces/sync") return only("POST", [&] { workspaceSync(request, response); });
  if (path == "/api/workspaces") return workspaces(request, response);
  if (path.starts_with("/api/workspaces/")) return workspaceResource(request, response);
  if (path == "/api/vault/analyze") return only("POST", [&] { vault(request, response, false); });
  if (path == "/api/vault/create") return only("POST", [&] { vault(request, response, true); });
  if (path == "/api/bootstrap/start") return only("POST", [&] { bootstrapStart(request, response); });
  if (path == "/api/bootstrap/history") return only("GET", [&] { bootstrapHistoryRoute(request, response); });
  if (path == "/api/open") return only("POST", [&] { open(request, response); });
  health(response);
}

void Server::Configure(httplib::Server& http) {
  http.new_task_queue = [] { return new ConnectionThreads(kShutdownLimit); };
  // The library's default adds SO_REUSEPORT, which would let a second
  // process bind the same port and take the app's requests.
  http.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  http.set_payload_max_length(kMaxBodyBytes);
  // Headers and body go out in separate writes; without this each answer
  // would wait for the client's delayed acknowledgement.
  http.set_tcp_nodelay(true);
  http.set_read_timeout(kReadTimeoutSeconds, 0);
  http.set_keep_alive_timeout(kKeepAliveSeconds);
  http.set_keep_alive_max_count(kKeepAliveRequests);
  http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    return Screen(request, response) ? httplib::Server::HandlerResponse::Handled
                                     : httplib::Server::HandlerResponse::Unhandled;
  });
  http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    if (response.status == 413) return writeError(response, 413, "corpo da requisição grande demais");
    if (response.status == 400) return writeError(response, 400, "requisição inválida");
  });
  auto route = [this](const httplib::Request& request, httplib::Response& response) { Route(request, response); };
  http.Get(".*", route);
  http.Post(".*", route);
  http.Put(".*", route);
  http.Patch(".*", route);
  http.Delete(".*", route);
}

Result<std::string> Server::ListenAndServe(const ContextPtr& context, const std::string& address) {
  const ListenAddress listen = ZELVO_TRY(ParseAddress(address));
  // The HTTP server lives as long as the process: connection threads still
  // open after the shutdown keep using it.
  auto http = std::make_shared<httplib::Server>();
  Configure(*http);
  errno = 0;
  int bound = listen.port == 0 ? http->bind_to_any_port(listen.host)
                               : (http->bind_to_port(listen.host, listen.port) ? listen.port : -1);
  if (bound <= 0) {
    const int reason = errno;
    return Fail(Errorf("não foi possível escutar em {}:{}{}", listen.host, listen.port,
                       reason != 0 ? ": " + utils::SystemReason(reason) : ""));
  }
  port = bound;
  lifetime = context;
  auto self = shared_from_this();
  std::thread([http, self] { http->listen_after_bind(); }).detach();
  std::thread([http, context] {
    while (!context->WaitFor(std::chrono::hours(24))) {
    }
    http->stop();
  }).detach();
  return "http://" + URLHost(listen.host) + ":" + std::to_string(bound);
}

}  // namespace zelvo::studio
