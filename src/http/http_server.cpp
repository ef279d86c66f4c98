#include "http/http_server.hpp"

#include <pthread.h>
#include <sched.h>

#include "http/served.hpp"

namespace zelvo::http {
namespace served {
namespace {

// After a failed accept (no descriptor left) the next one waits this long.
constexpr std::chrono::milliseconds kAcceptPause{100};

// A header value with line breaks removed, so no value can add a header.
std::string OneLine(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

bool FramingHeader(std::string_view name) {
  const std::string lowered = LowerHeaderName(name);
  return lowered == "content-length" || lowered == "transfer-encoding" || lowered == "connection";
}

std::string StatusLine(int status) {
  return fmt::format("HTTP/1.1 {} {}\r\n", status, std::string_view(bhttp::obsolete_reason(bhttp::int_to_status(
                                                         static_cast<unsigned>(status)))));
}

std::string HeaderLines(const Response& response) {
  std::string out;
  for (const auto& [name, value] : response.headers) {
    if (FramingHeader(name)) continue;
    out += OneLine(name) + ": " + OneLine(value) + "\r\n";
  }
  return out;
}

bool AcceptFailureIsShortage(const ErrorCode& ec) {
  return ec == net::error::no_descriptors || ec == net::error::no_buffer_space || ec == net::error::no_memory ||
         ec.value() == ENFILE;
}

}  // namespace

std::string LowerHeaderName(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string WholeAnswer(const Response& response, bool keep_alive, bool with_body) {
  std::string out = StatusLine(response.status) + HeaderLines(response);
  out += fmt::format("Content-Length: {}\r\n", response.body.size());
  if (!keep_alive) out += "Connection: close\r\n";
  out += "\r\n";
  if (with_body) out += response.body;
  return out;
}

std::string StreamHead(const Response& response) {
  std::string out = StatusLine(response.status) + HeaderLines(response);
  out += "Connection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n";
  return out;
}

std::string Chunk(std::string_view data) {
  return fmt::format("{:x}\r\n", data.size()) + std::string(data) + "\r\n";
}

Response PlainAnswer(int status, std::string_view message) {
  Response response;
  response.status = status;
  response.SetHeader("X-Content-Type-Options", "nosniff");
  response.SetContent(std::string(message) + "\n", "text/plain; charset=utf-8");
  return response;
}

bool IsMalformed(const ErrorCode& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

// A connection past the ceiling: told 503 at once and closed.
class Refusal final : public Link {
 public:
  Refusal(State& state, tcp::socket socket) : state_(state), stream_(std::move(socket)) {}

  void Start() {
    answer_ = WholeAnswer(state_.RefusalAnswer(503, state_.limits.busy_message), false, true);
    stream_.expires_after(kRefusalLinger);
    net::async_write(stream_, net::buffer(answer_), [self = Self()](ErrorCode ec, std::size_t) {
      if (ec) return self->Close();
      ErrorCode ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      self->Drain();
    });
  }

  void Pump() override {}
  void Wind() override { Close(); }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    stream_.close();
    auto self = shared_from_this();
    state_.refusals.erase(self);
  }

 private:
  std::shared_ptr<Refusal> Self() { return std::static_pointer_cast<Refusal>(shared_from_this()); }

  void Drain() {
    stream_.async_read_some(net::buffer(scratch_), [self = Self()](ErrorCode ec, std::size_t read) {
      self->drained_ += read;
      if (ec || self->drained_ > sizeof(self->scratch_) * 4) return self->Close();
      self->Drain();
    });
  }

  State& state_;
  beast::tcp_stream stream_;
  std::string answer_;
  std::array<char, 4096> scratch_{};
  std::size_t drained_ = 0;
  bool closed_ = false;
};

}  // namespace served

using namespace served;

namespace {

using State = HttpServer::State;

void Accept(const std::shared_ptr<State>& state);

void Admit(State& state, tcp::socket socket) {
  ErrorCode ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  if (state.connections.size() + state.streaming < state.limits.max_connections) {
    if (state.AdmitSecure) return state.AdmitSecure(std::move(socket));
    Open(state, std::make_shared<Connection<beast::tcp_stream>>(state, std::move(socket)));
  } else if (state.AdmitSecure) {
    // A plain answer means nothing to a TLS client: the connection just ends.
    socket.close(ignored);
  } else if (state.refusals.size() < kMaxRefusing) {
    auto refusal = std::make_shared<Refusal>(state, std::move(socket));
    state.refusals.insert(refusal);
    refusal->Start();
  }
}

void Accept(const std::shared_ptr<State>& state) {
  state->acceptor.async_accept([state](ErrorCode ec, tcp::socket socket) {
    if (state->stopping || !state->acceptor.is_open()) return;
    if (ec && AcceptFailureIsShortage(ec)) {
      state->accept_pause.expires_after(kAcceptPause);
      state->accept_pause.async_wait([state](ErrorCode waited) {
        if (!waited) Accept(state);
      });
      return;
    }
    if (!ec) Admit(*state, std::move(socket));
    Accept(state);
  });
}

// Every open stream sends what it has; on the streams thread. The flags
// drop first, so a wake-up asked for during the round gets a round of its
// own.
void WakeEveryStream(State& state) {
  state.wake_pending = false;
  state.urgent_wake_pending = false;
  state.wakes_asked = 0;
  state.last_wake = std::chrono::steady_clock::now();
  const std::vector<std::shared_ptr<Link>> streams(state.streams.begin(), state.streams.end());
  for (const auto& stream : streams) stream->Pump();
  // TLS streams stay on the network thread.
  if (state.AdmitSecure) {
    net::post(state.io, [&state] {
      const std::vector<std::shared_ptr<Link>> connections(state.connections.begin(), state.connections.end());
      for (const auto& connection : connections) connection->Pump();
    });
  }
}

// At once when urgent or when the last wake-up is an interval old, else
// when it is.
void ScheduleWake(const std::shared_ptr<State>& state, bool urgent) {
  if (state->streams_closed) return;
  const auto due = state->last_wake + kStreamWakeInterval;
  // The timer, if set, then finds the round done and waits again.
  if (urgent || std::chrono::steady_clock::now() >= due) return WakeEveryStream(*state);
  if (state->wake_scheduled) return;
  state->wake_scheduled = true;
  state->wake_timer.expires_at(due);
  state->wake_timer.async_wait([state](ErrorCode ec) {
    state->wake_scheduled = false;
    // An urgent round since: only what was asked for after it is still due.
    if (!ec && state->wake_pending) ScheduleWake(state, false);
  });
}

// Marks the calling thread as throughput work (SCHED_BATCH): it keeps its
// share of the processor, so no stream starves on a busy machine, but on
// waking it waits for the running thread's turn to end instead of taking
// the processor from a thread that answers a request. A failure leaves the
// thread as it was.
void MarkThroughputWork() {
  sched_param parameters{};
  (void)::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &parameters);
}

// Ends every stream; on the streams thread. Streams handed over later are
// closed on arrival.
void CloseStreams(State& state) {
  state.streams_closed = true;
  state.wake_timer.cancel();
  const std::vector<std::shared_ptr<Link>> streams(state.streams.begin(), state.streams.end());
  for (const auto& stream : streams) stream->Close();
}

void CloseEverything(State& state, bool wind) {
  state.stopping = true;
  ErrorCode ignored;
  state.acceptor.close(ignored);
  state.accept_pause.cancel();
  const std::vector<std::shared_ptr<Link>> connections(state.connections.begin(), state.connections.end());
  for (const auto& connection : connections) {
    if (wind) {
      connection->Wind();
    } else {
      connection->Close();
    }
  }
  const std::vector<std::shared_ptr<Link>> refusals(state.refusals.begin(), state.refusals.end());
  for (const auto& refusal : refusals) refusal->Close();
}

}  // namespace

HttpServer::HttpServer(HttpHandlers handlers, HttpLimits limits)
    : pool_(limits.max_connections + kBackgroundThreads, std::chrono::seconds(30)),
      state_(std::make_shared<State>(std::move(handlers), limits, pool_)) {}

// Waits for every pool task however long it takes, before the state the
// tasks use goes.
HttpServer::~HttpServer() { Stop(std::chrono::steady_clock::time_point::max()); }

Result<HttpServer::Bound> HttpServer::Listen(const std::string& ip, int port) {
  ErrorCode ec;
  const auto address = net::ip::make_address(ip, ec);
  if (ec) return Fail(Errorf("endereço inválido: {}", ip));
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  auto& acceptor = state_->acceptor;
  auto failed = [&](const ErrorCode& error) {
    ErrorCode ignored;
    acceptor.close(ignored);
    const std::string where = address.is_v6() ? fmt::format("[{}]:{}", ip, port) : fmt::format("{}:{}", ip, port);
    return Fail(Errorf("não foi possível escutar em {}: {}", where, error.message()));
  };
  acceptor.open(endpoint.protocol(), ec);
  if (ec) return failed(ec);
  // Not SO_REUSEPORT: a second process must not be able to bind the port
  // and take the app's requests.
  acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return failed(ec);
  const tcp::endpoint local = acceptor.local_endpoint(ec);
  if (ec) return failed(ec);
  return Bound{local.address().to_string(), local.port()};
}

void HttpServer::Serve() {
  Accept(state_);
  network_ = std::jthread([state = state_] { state->io.run(); });
  streams_ = std::jthread([state = state_] {
    MarkThroughputWork();
    state->streams_io.run();
  });
}

void HttpServer::WakeStreams() {
  State& state = *state_;
  const bool urgent = state.wakes_asked.fetch_add(1) + 1 >= state.limits.stream_wake_burst;
  if ((urgent ? state.urgent_wake_pending : state.wake_pending).exchange(true)) return;
  // Held weakly: a wake-up that reaches a stopped loop must not keep the
  // state that holds the loop.
  net::post(state.streams_io, [weak = std::weak_ptr<State>(state_), urgent] {
    if (auto held = weak.lock()) ScheduleWake(held, urgent);
  });
}

bool HttpServer::RunInBackground(std::function<void()> task) { return pool_.Run(std::move(task)); }

bool HttpServer::Stop(std::chrono::steady_clock::time_point deadline) {
  if (!network_.joinable()) return pool_.Stop(deadline);
  net::post(state_->io, [state = state_] { CloseEverything(*state, true); });
  net::post(state_->streams_io, [state = state_] { CloseStreams(*state); });
  const bool joined = pool_.Stop(deadline);
  net::post(state_->streams_io, [state = state_] {
    CloseStreams(*state);
    state->keep_streams_running.reset();
    state->streams_io.stop();
  });
  streams_.join();
  state_->streams_io.restart();
  state_->streams_io.poll();
  net::post(state_->io, [state = state_] {
    CloseEverything(*state, false);
    state->keep_running.reset();
    state->io.stop();
  });
  network_.join();
  // A stop right after the start can queue the accept that the first close
  // cancelled behind the loop's stop; such a completion holds the state (and
  // its loop holds the completion), so it is run here to let both go.
  state_->io.restart();
  state_->io.poll();
  return joined;
}

std::size_t HttpServer::OpenConnections() const { return state_->open.load() + state_->streaming.load(); }

}  // namespace zelvo::http
