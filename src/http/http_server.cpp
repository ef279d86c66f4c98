#include "http/http_server.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <unordered_set>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include "utils/files.hpp"

namespace zelvo::http {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = net::ip::tcp;
using ErrorCode = beast::error_code;

// Connections refused past the ceiling that are still being told so, each
// for at most kRefusalLinger; past this many a refused connection is closed
// without a word. Together with the ceiling this stays far below a
// desktop's default of 1024 descriptors.
constexpr std::size_t kMaxRefusing = 256;
constexpr std::chrono::milliseconds kRefusalLinger{1000};
// A connection answered and closed reads (and drops) at most this much of
// what its client still sends, so that the answer is not lost to a reset.
constexpr std::size_t kMaxDrainBytes = 4 << 20;
constexpr std::chrono::milliseconds kDrainLimit{2000};
// Event streams are offered a chance to send (a keep-alive comment) this often.
constexpr std::chrono::seconds kStreamTick{5};
// After a failed accept (no descriptor left) the next one waits this long.
constexpr std::chrono::milliseconds kAcceptPause{100};

std::string LowerHeaderName(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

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

// A request the parser refused, as opposed to a connection that ended.
bool IsMalformed(const ErrorCode& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

bool AcceptFailureIsShortage(const ErrorCode& ec) {
  return ec == net::error::no_descriptors || ec == net::error::no_buffer_space || ec == net::error::no_memory ||
         ec.value() == ENFILE;
}

}  // namespace

// Named, not anonymous: the server's state holds them.
namespace served {
class Connection;
class Refusal;
}  // namespace served
using served::Connection;
using served::Refusal;

struct HttpServer::State {
  State(HttpHandlers handlers, HttpLimits limits, WorkerPool& pool)
      : handlers(std::move(handlers)), limits(limits), pool(pool) {}

  HttpHandlers handlers;
  HttpLimits limits;
  WorkerPool& pool;
  net::io_context io{1};
  std::optional<net::executor_work_guard<net::io_context::executor_type>> keepRunning{net::make_work_guard(io)};
  tcp::acceptor acceptor{io};
  net::steady_timer acceptPause{io};
  // Touched on the network thread only.
  std::unordered_set<std::shared_ptr<Connection>> connections;
  std::unordered_set<std::shared_ptr<Refusal>> refusals;
  bool stopping = false;
  std::atomic<std::size_t> open{0};
  std::atomic<bool> wakePending{false};
};

namespace served {

using State = HttpServer::State;

// One accepted connection, from its first header byte to its close. Lives
// on the network thread; a pool thread only ever posts an answer back.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(State& state, tcp::socket socket) : state_(state), stream_(std::move(socket)), tick_(state.io) {}

  void Start() { ReadHeader(); }

  bool Busy() const { return busy_; }

  // An open stream sends what it has now.
  void Pump() {
    if (closed_ || writing_ || !body_) return;
    std::string data = body_->Take();
    if (data.empty()) {
      if (!body_->Finished()) return;
      finishing_ = true;
      WriteStream("0\r\n\r\n");
      return;
    }
    WriteStream(Chunk(data));
  }

  // Stops reading requests: a connection with an answer on its way closes
  // once it is sent, any other now.
  void Wind() {
    keepAlive_ = false;
    if (!busy_) Close();
  }

  void Close() {
    if (closed_) return;
    closed_ = true;
    ErrorCode ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
    tick_.cancel();
    if (body_) {
      body_->Close();
      body_.reset();
    }
    auto self = shared_from_this();  // the set may hold the last reference
    state_.connections.erase(self);
    state_.open = state_.connections.size();
  }

 private:
  void ReadHeader() {
    if (closed_) return;
    if (state_.stopping) return Close();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(state_.limits.maxHeaderBytes));
    parser_->body_limit(state_.limits.maxBodyBytes);
    stream_.expires_after(state_.limits.headerDeadline);
    bhttp::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](ErrorCode ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(ErrorCode ec) {
    if (closed_) return;
    if (ec == bhttp::error::header_limit) return AnswerAndClose(431, "cabeçalho da requisição grande demais");
    if (ec == bhttp::error::body_limit) return AnswerAndClose(413, "corpo da requisição grande demais");
    if (IsMalformed(ec)) return AnswerAndClose(400, "requisição inválida");
    if (ec) return Close();
    const auto& header = parser_->get();
    if (const auto length = parser_->content_length(); length && *length > state_.limits.maxBodyBytes) {
      return AnswerAndClose(413, "corpo da requisição grande demais");
    }
    if (parser_->is_done()) return Dispatch();
    if (beast::iequals(header[bhttp::field::expect], "100-continue")) {
      pending_ = "HTTP/1.1 100 Continue\r\n\r\n";
      stream_.expires_after(state_.limits.writeDeadline);
      net::async_write(stream_, net::buffer(pending_), [self = shared_from_this()](ErrorCode ec, std::size_t) {
        if (ec) return self->Close();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    if (closed_) return;
    stream_.expires_after(state_.limits.bodyDeadline);
    bhttp::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](ErrorCode ec, std::size_t) {
      if (self->closed_) return;
      if (ec == bhttp::error::body_limit) return self->AnswerAndClose(413, "corpo da requisição grande demais");
      if (IsMalformed(ec)) return self->AnswerAndClose(400, "requisição inválida");
      if (ec) return self->Close();
      self->Dispatch();
    });
  }

  Request TakeRequest() {
    auto& message = parser_->get();
    Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.path = DecodedPath(request.target);
    for (const auto& field : message) {
      std::string name = LowerHeaderName(field.name_string());
      auto [at, added] = request.headers.emplace(name, std::string(field.value()));
      // A repeated header is one comma-separated value, so a second Origin
      // or Host never passes unseen.
      if (!added) at->second += ", " + std::string(field.value());
    }
    request.body = std::move(message.body());
    return request;
  }

  void Dispatch() {
    stream_.expires_never();
    keepAlive_ = parser_->get().keep_alive() && !state_.stopping;
    headRequest_ = parser_->get().method() == bhttp::verb::head;
    Request request = TakeRequest();
    parser_.reset();
    Response response;
    if (state_.handlers.answerAtOnce && state_.handlers.answerAtOnce(request, response)) {
      return Send(std::move(response));
    }
    busy_ = true;
    auto self = shared_from_this();
    auto& io = state_.io;
    const auto& answer = state_.handlers.answer;
    // The headers set so far (the cross-origin ones) stay on the answer.
    const bool queued = state_.pool.Run([self, &io, &answer, request = std::move(request),
                                         response = std::move(response)]() mutable {
      try {
        answer(request, response);
      } catch (const std::exception& error) {
        response = PlainAnswer(500, error.what());
      }
      net::post(io, [self, response = std::move(response)]() mutable {
        self->busy_ = false;
        self->Send(std::move(response));
      });
    });
    if (!queued) {
      busy_ = false;
      Close();
    }
  }

  void Send(Response response) {
    if (closed_) {
      if (response.stream) response.stream->Close();
      return;
    }
    if (response.stream) return StartStream(std::move(response));
    if (state_.stopping) keepAlive_ = false;
    pending_ = WholeAnswer(response, keepAlive_, !headRequest_);
    stream_.expires_after(state_.limits.writeDeadline);
    net::async_write(stream_, net::buffer(pending_), [self = shared_from_this()](ErrorCode ec, std::size_t) {
      if (ec) return self->Close();
      self->pending_.clear();
      if (self->keepAlive_ && !self->state_.stopping) return self->ReadHeader();
      self->Linger();
    });
  }

  void AnswerAndClose(int status, std::string_view message) {
    keepAlive_ = false;
    headRequest_ = false;
    Send(PlainAnswer(status, message));
  }

  // Closes the sending side, then drops what the client still sends for a
  // moment before closing, so the client reads the answer instead of a reset.
  void Linger() {
    ErrorCode ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kDrainLimit);
    Drain();
  }

  void Drain() {
    if (closed_) return;
    stream_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](ErrorCode ec, std::size_t read) {
      self->drained_ += read;
      if (ec || self->drained_ > kMaxDrainBytes) return self->Close();
      self->Drain();
    });
  }

  void StartStream(Response response) {
    body_ = std::move(response.stream);
    // An empty chunk would end the body: only a non-empty one goes out.
    const std::string first = body_->Take();
    WriteStream(StreamHead(response) + (first.empty() ? "" : Chunk(first)));
    WatchPeer();
    Tick();
  }

  void WriteStream(std::string bytes) {
    writing_ = true;
    pending_ = std::move(bytes);
    stream_.expires_after(state_.limits.writeDeadline);
    net::async_write(stream_, net::buffer(pending_), [self = shared_from_this()](ErrorCode ec, std::size_t) {
      self->writing_ = false;
      if (ec || self->closed_) return self->Close();
      if (self->finishing_) return self->Close();
      self->Pump();
    });
  }

  // A stream's client sends nothing more; reading tells when it has gone.
  void WatchPeer() {
    stream_.socket().async_read_some(net::buffer(scratch_), [self = shared_from_this()](ErrorCode ec, std::size_t) {
      if (ec) return self->Close();
      self->WatchPeer();
    });
  }

  void Tick() {
    tick_.expires_after(kStreamTick);
    tick_.async_wait([self = shared_from_this()](ErrorCode ec) {
      if (ec || self->closed_) return;
      self->Pump();
      self->Tick();
    });
  }

  State& state_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::string pending_;
  std::array<char, 4096> scratch_{};
  std::size_t drained_ = 0;
  net::steady_timer tick_;
  std::shared_ptr<StreamBody> body_;
  bool keepAlive_ = false;
  bool headRequest_ = false;
  bool busy_ = false;
  bool writing_ = false;
  bool finishing_ = false;
  bool closed_ = false;
};

// A connection past the ceiling: told 503 at once and closed.
class Refusal : public std::enable_shared_from_this<Refusal> {
 public:
  Refusal(State& state, tcp::socket socket) : state_(state), stream_(std::move(socket)) {}

  void Start() {
    static const std::string answer =
        WholeAnswer(PlainAnswer(503, "conexões demais com o bridge; tente de novo"), false, true);
    stream_.expires_after(kRefusalLinger);
    net::async_write(stream_, net::buffer(answer), [self = shared_from_this()](ErrorCode ec, std::size_t) {
      if (ec) return self->Close();
      ErrorCode ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      self->Drain();
    });
  }

  void Close() {
    if (closed_) return;
    closed_ = true;
    stream_.close();
    auto self = shared_from_this();
    state_.refusals.erase(self);
  }

 private:
  void Drain() {
    stream_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](ErrorCode ec, std::size_t read) {
      self->drained_ += read;
      if (ec || self->drained_ > sizeof(self->scratch_) * 4) return self->Close();
      self->Drain();
    });
  }

  State& state_;
  beast::tcp_stream stream_;
  std::array<char, 4096> scratch_{};
  std::size_t drained_ = 0;
  bool closed_ = false;
};

}  // namespace served

namespace {

using State = HttpServer::State;

void Accept(const std::shared_ptr<State>& state);

void Admit(State& state, tcp::socket socket) {
  ErrorCode ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  if (state.connections.size() < state.limits.maxConnections) {
    auto connection = std::make_shared<Connection>(state, std::move(socket));
    state.connections.insert(connection);
    state.open = state.connections.size();
    connection->Start();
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
      state->acceptPause.expires_after(kAcceptPause);
      state->acceptPause.async_wait([state](ErrorCode waited) {
        if (!waited) Accept(state);
      });
      return;
    }
    if (!ec) Admit(*state, std::move(socket));
    Accept(state);
  });
}

void CloseEverything(State& state, bool wind) {
  state.stopping = true;
  ErrorCode ignored;
  state.acceptor.close(ignored);
  state.acceptPause.cancel();
  const std::vector<std::shared_ptr<Connection>> connections(state.connections.begin(), state.connections.end());
  for (const auto& connection : connections) {
    if (wind) {
      connection->Wind();
    } else {
      connection->Close();
    }
  }
  const std::vector<std::shared_ptr<Refusal>> refusals(state.refusals.begin(), state.refusals.end());
  for (const auto& refusal : refusals) refusal->Close();
}

}  // namespace

HttpServer::HttpServer(HttpHandlers handlers, HttpLimits limits)
    : pool_(limits.maxConnections + kBackgroundThreads, std::chrono::seconds(30)),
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
  network_ = std::thread([state = state_] { state->io.run(); });
}

void HttpServer::WakeStreams() {
  if (state_->wakePending.exchange(true)) return;
  net::post(state_->io, [state = state_] {
    state->wakePending = false;
    const std::vector<std::shared_ptr<Connection>> connections(state->connections.begin(), state->connections.end());
    for (const auto& connection : connections) connection->Pump();
  });
}

bool HttpServer::RunInBackground(std::function<void()> task) { return pool_.Run(std::move(task)); }

bool HttpServer::Stop(std::chrono::steady_clock::time_point deadline) {
  if (!network_.joinable()) return pool_.Stop(deadline);
  net::post(state_->io, [state = state_] { CloseEverything(*state, true); });
  const bool joined = pool_.Stop(deadline);
  net::post(state_->io, [state = state_] {
    CloseEverything(*state, false);
    state->keepRunning.reset();
    state->io.stop();
  });
  network_.join();
  return joined;
}

std::size_t HttpServer::OpenConnections() const { return state_->open.load(); }

}  // namespace zelvo::http
