// The HTTP/1.1 server of the bridge and of the cloud service, on Boost.Beast
// and Asio. One network thread reads every connection without blocking, so
// an idle connection costs a socket and a small buffer, never a thread; a
// request read in full is answered at once when that cannot block, else on
// a pool thread; plain event streams are written from a thread of their own.
// The limits hold whatever the client does: a body cap for every framing,
// one deadline for the whole header, a ceiling on connections beyond which
// new ones are refused at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "http/http_exchange.hpp"
#include "http/worker_pool.hpp"
#include "utils/error.hpp"

namespace zelvo::http {

struct HttpLimits {
  std::size_t max_body_bytes = 1 << 20;
  std::size_t max_header_bytes = 16 << 10;
  // From the moment the server waits for a request (a new connection or the
  // next one on a kept-alive connection) until its last header line.
  std::chrono::milliseconds header_deadline{10000};
  std::chrono::milliseconds body_deadline{30000};
  // For each write, so a client that stops reading is dropped.
  std::chrono::milliseconds write_deadline{30000};
  // Open connections, event streams included. Past it a new connection gets
  // 503 and is closed; a desktop's default of 1024 descriptors stays far off.
  std::size_t max_connections = 256;
  // Wake-ups (WakeStreams) past which the streams are woken at once instead
  // of at the end of the current batching interval: a stream's body that
  // holds a bounded queue sets it below that queue's room, so a flood never
  // fills the queue of a client that keeps up.
  std::size_t stream_wake_burst = 32;
  // The 503 a connection past the ceiling is told.
  std::string busy_message = "conexões demais; tente de novo";
};

struct HttpHandlers {
  // On the network thread, so it must not block: true when it answered.
  std::function<bool(const Request&, Response&)> answer_at_once;
  // On a pool thread: everything else, with the answer as answer_at_once left it.
  std::function<void(const Request&, Response&)> answer;
  // The answer to a request refused before it reached the handlers (a body
  // or header too large, a malformed request, too many connections) or
  // whose handler threw; by default the message as plain text.
  std::function<Response(int status, std::string_view message)> refuse;
};

class HttpServer {
 public:
  HttpServer(HttpHandlers handlers, HttpLimits limits);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  struct Bound {
    std::string ip;  // the address as the system reports it
    int port = 0;
  };

  // Binds the address given as an IP literal and listens with the system's
  // largest backlog; connections wait in the backlog until Serve.
  Result<Bound> Listen(const std::string& ip, int port);
  // Starts accepting, on the network thread.
  void Serve();

  // Wakes every open stream to send what it has; callable from any thread.
  void WakeStreams();

  // Runs the task on the pool the handlers use (a background run); false
  // once the server is stopping.
  bool RunInBackground(std::function<void()> task);

  // Stops accepting, closes every connection (event streams included), waits
  // for the pool's tasks until the deadline and joins the threads. True when
  // every thread has been joined.
  bool Stop(std::chrono::steady_clock::time_point deadline);

  std::size_t OpenConnections() const;

  struct State;
  // For the TLS variant (http/tls), before Serve.
  State& Internals() { return *state_; }

 private:
  // Beside one thread per connection at most: the install and bootstrap runs.
  static constexpr std::size_t kBackgroundThreads = 4;

  // Declared first, so it outlives what its threads use.
  WorkerPool pool_;
  std::shared_ptr<State> state_;
  std::jthread network_;
  // Writes the event streams (see State::streamsIo).
  std::jthread streams_;
};

}  // namespace zelvo::http
