/*
 * Runs the program's two commands, each returning a process exit status; diagnostics go to stderr,
 * while results such as the URL or a checksum go to stdout. Serving builds a chain in which each
 * part rests on the one before it: the store, the service, the routes, then the HTTP server, which
 * reaches the routes through its handlers. They are locals of one function, so they are destroyed
 * in reverse order, the server first and the store last. Once serving, the main thread only waits
 * for a signal and then stops the server.
 */
#include "cloud_server/serve.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "cloud_server/routes.hpp"
#include "cloud_service/agent_package.hpp"
#include "cloud_service/store.hpp"
#include "http/http_server.hpp"
#include "http/tls/tls.hpp"
#include "utils/printable_text.hpp"
#include "utils/time_format.hpp"

namespace zelvo::cloud_server {
namespace {

// Requests being answered when a stop is asked get this long to finish.
constexpr std::chrono::seconds kStopGrace{10};

// Reached from request logging as well as from the main thread, so the mutex keeps the lines from
// mixing and the flush puts each one out at once.
void Report(std::string_view line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fputs((std::string(line) + "\n").c_str(), stderr);
  std::fflush(stderr);
}

// The whole error, its causes included, as one printable line.
std::string ErrorChain(const Error& error) {
  // Messages are joined outermost first: "a" caused by "b" caused by "c" reads "a: b: c". Making
  // the text printable after joining covers the causes too.
  std::string text = error.message();
  for (const Error* cause = error.cause(); cause != nullptr; cause = cause->cause()) text += ": " + cause->message();
  return utils::PrintableLine(text);
}

// One line per request: method, path (never the query, the body or a
// header) and status, with the whole error when it failed.
void LogRequest(const RouteLog& entry) {
  std::string line = fmt::format("{} {} {} {}", utils::FormatRFC3339UTC(utils::Clock::now()),
                                 utils::PrintableLine(entry.request.method),
                                 utils::PrintableLine(entry.request.path), entry.status);
  if (entry.error != nullptr) line += " " + ErrorChain(*entry.error);
  Report(line);
}

// SIGINT and SIGTERM are blocked in every thread (the server's threads are
// started after this) and waited for by the main thread alone.
sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

Result<std::unique_ptr<cloud_service::Store>> OpenConfiguredStore(const ServerOptions& options) {
  const std::string url = ZELVO_TRY(DatabaseURL(options));
  cloud_service::StoreOptions store_options;
  store_options.connections = options.database_connections;
  return cloud_service::OpenStore(url, store_options);
}

}  // namespace

int Serve(const ServerOptions& options) {
  // The mask must be set before anything can start a thread, because new threads inherit it. A
  // thread with SIGTERM unblocked could take the signal and end the process without the orderly
  // stop below.
  const sigset_t signals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // With the default action, writing to a connection the peer has closed could kill the process;
  // when SIGPIPE is ignored, the write fails with EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);

  // Status 2 marks settings that cannot be used (address or TLS files), 1 a failure of the
  // database, the listening or the shutdown. Checking the address before opening the store means a
  // refused address leaves no new data folder behind.
  auto address = CheckedAddress(options);
  if (!address) {
    Report("zelvo-cloud: " + address.error().message());
    return 2;
  }
  auto store = OpenConfiguredStore(options);
  if (!store) {
    Report("zelvo-cloud: não foi possível abrir o banco de dados: " + ErrorChain(store.error()));
    return 1;
  }
  cloud_service::Service service(**store, ServiceOptionsOf(options));
  const std::size_t max_push_bytes = options.max_push_mib << 20;
  Routes routes(service, LogRequest, max_push_bytes);

  // With the default push cap of 512 MiB the server's limit is 513 MiB; with a push cap of 1 MiB
  // it is 33 MiB, since the other routes still need their 32.
  http::HttpLimits limits;
  // The largest push, and a little room: the routes answer 413 themselves
  // past each route's own cap.
  limits.max_body_bytes = std::max(max_push_bytes, Routes::kMaxBodyBytes) + (1 << 20);
  limits.busy_message = "conexões demais com o Zelvo Cloud; tente de novo";
  http::HttpHandlers handlers;
  handlers.answer = [&routes](const http::Request& request, http::Response& response) {
    routes.Answer(request, response);
  };
  handlers.refuse = [](int status, std::string_view message) { return ErrorAnswer(status, message); };
  http::HttpServer server(std::move(handlers), limits);
  // The certificate alone can decide, because CheckedAddress has already refused a certificate
  // without a key and a key without a certificate.
  const bool tls = !options.tls_certificate.empty();
  if (tls) {
    if (auto secured = http::ServeWithTls(server, options.tls_certificate, options.tls_key); !secured) {
      Report("zelvo-cloud: " + secured.error().message());
      return 2;
    }
  }
  auto bound = server.Listen(address->ip, address->port);
  if (!bound) {
    Report("zelvo-cloud: " + bound.error().message());
    return 1;
  }
  // Does not block: this thread goes on to print the URL and wait for the signal while requests
  // are answered.
  server.Serve();
  const std::string origin = fmt::format("{}://{}:{}", tls ? "https" : "http", http::URLHost(bound->ip), bound->port);
  std::fputs(fmt::format("Zelvo Cloud em {}\nAPI: {}/api/v1\n", origin, origin).c_str(), stdout);
  std::fflush(stdout);
  Report(fmt::format("zelvo-cloud: servindo em {} ({})", origin,
                     (*store)->Kind() == cloud_service::StoreKind::kSQLite ? "SQLite" : "PostgreSQL"));

  int received = 0;
  sigwait(&signals, &received);
  Report(fmt::format("zelvo-cloud: sinal {} recebido; encerrando", received));
  // A steady-clock deadline keeps a change of the system time from shortening or stretching the
  // grace. When requests outlast it, the exit status becomes 1.
  const bool joined = server.Stop(std::chrono::steady_clock::now() + kStopGrace);
  if (!joined) Report("zelvo-cloud: requisições ainda em andamento foram abandonadas no encerramento");
  return joined ? 0 : 1;
}

// Works on the store directly, with the same options as Serve, so no running server is involved.
int PublishAgent(const ServerOptions& options, const std::string& folder) {
  auto store = OpenConfiguredStore(options);
  if (!store) {
    Report("zelvo-cloud: não foi possível abrir o banco de dados: " + ErrorChain(store.error()));
    return 1;
  }
  auto published = cloud_service::PublishAgentFolder(**store, folder, utils::Clock::now());
  if (!published) {
    Report("zelvo-cloud: " + ErrorChain(published.error()));
    return 1;
  }
  std::fputs(fmt::format("Agente publicado: {} (versão {})\nchecksum: {}\n", utils::PrintableLine(published->slug),
                         utils::PrintableLine(published->version), published->checksum)
                 .c_str(),
             stdout);
  return 0;
}

}  // namespace zelvo::cloud_server
