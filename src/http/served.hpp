// Inside the HTTP server (not part of the package's interface): its state and
// one served connection, written once for any stream Beast can read HTTP
// from, so that the plain server and its TLS variant (http/tls) share every
// limit and deadline.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include "http/http_server.hpp"

namespace zelvo::http::served {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = net::ip::tcp;
using ErrorCode = beast::error_code;

// Connections refused past the ceiling that are still being told so, each
// for at most kRefusalLinger; past this many a refused connection is closed
// without a word. Together with the ceiling this stays far below a
// desktop's default of 1024 descriptors.
inline constexpr std::size_t kMaxRefusing = 256;
inline constexpr std::chrono::milliseconds kRefusalLinger{1000};
// A connection answered and closed reads (and drops) at most this much of
// what its client still sends, so that the answer is not lost to a reset.
inline constexpr std::size_t kMaxDrainBytes = 4 << 20;
inline constexpr std::chrono::milliseconds kDrainLimit{2000};
// Event streams are offered a chance to send (a keep-alive comment) this often.
inline constexpr std::chrono::seconds kStreamTick{5};
// Streams are woken at most this often: under a flood of events each stream
// sends what gathered meanwhile in one write. Every write costs the streams
// thread a system call and wakes the client's reader, which competes with
// the requests for the processor, so the interval is as long as a desktop
// app can wait for an event unnoticed. An event after a quiet interval
// still goes out at once, and HttpLimits::streamWakeBurst wake-ups within
// one interval wake the streams before its end.
inline constexpr std::chrono::milliseconds kStreamWakeInterval{50};

std::string LowerHeaderName(std::string_view text);
std::string WholeAnswer(const Response& response, bool keep_alive, bool with_body);
std::string StreamHead(const Response& response);
std::string Chunk(std::string_view data);
Response PlainAnswer(int status, std::string_view message);
// A request the parser refused, as opposed to a connection that ended.
bool IsMalformed(const ErrorCode& ec);

// What the server's state keeps of a connection, whatever its stream.
class Link : public std::enable_shared_from_this<Link> {
 public:
  virtual ~Link() = default;
  // An open stream sends what it has now.
  virtual void Pump() = 0;
  // Stops reading requests: a connection with an answer on its way closes
  // once it is sent, any other now.
  virtual void Wind() = 0;
  virtual void Close() = 0;
};

}  // namespace zelvo::http::served

namespace zelvo::http {

struct HttpServer::State {
  State(HttpHandlers handlers, HttpLimits limits, WorkerPool& pool)
      : handlers(std::move(handlers)), limits(limits), pool(pool) {}

  // The refusal of a request the server answers itself (413, 431, 400...).
  Response RefusalAnswer(int status, std::string_view message) const {
    return handlers.refuse ? handlers.refuse(status, message) : served::PlainAnswer(status, message);
  }

  HttpHandlers handlers;
  HttpLimits limits;
  WorkerPool& pool;
  served::net::io_context io{1};
  std::optional<served::net::executor_work_guard<served::net::io_context::executor_type>> keep_running{
      served::net::make_work_guard(io)};
  served::tcp::acceptor acceptor{io};
  served::net::steady_timer accept_pause{io};
  // Set: every accepted connection is handed to it to be served with TLS
  // (http/tls), so that only a program that serves TLS links OpenSSL's TLS
  // library.
  std::function<void(served::tcp::socket)> AdmitSecure;
  // Touched on the network thread only.
  std::unordered_set<std::shared_ptr<served::Link>> connections;
  std::unordered_set<std::shared_ptr<served::Link>> refusals;
  bool stopping = false;
  std::atomic<std::size_t> open{0};

  // Event streams are written from a thread of their own: the requests the
  // network thread reads never wait behind a round of stream writes. A
  // plain connection whose answer is a stream is handed over to it.
  served::net::io_context streams_io{1};
  std::optional<served::net::executor_work_guard<served::net::io_context::executor_type>> keep_streams_running{
      served::net::make_work_guard(streams_io)};
  // Streams handed over, counted against the connection ceiling.
  std::atomic<std::size_t> streaming{0};
  // A wake-up asked for and not yet begun: further ones join it, until
  // `wakesAsked` reaches the burst and one urgent wake-up is asked for.
  std::atomic<bool> wake_pending{false};
  std::atomic<bool> urgent_wake_pending{false};
  std::atomic<std::size_t> wakes_asked{0};
  // Touched on the streams thread only. The next wake-up waits on the timer
  // when the last one was less than kStreamWakeInterval ago.
  std::unordered_set<std::shared_ptr<served::Link>> streams;
  served::net::steady_timer wake_timer{streams_io};
  std::chrono::steady_clock::time_point last_wake{};
  bool wake_scheduled = false;
  bool streams_closed = false;
};

}  // namespace zelvo::http

namespace zelvo::http::served {

using State = HttpServer::State;

// An event stream from its first byte to its close, over any stream Beast
// writes to. A plain one lives on the streams thread; a TLS one stays on the
// network thread, where its TLS state was made.
template <class Stream>
class StreamLink final : public Link {
 public:
  static constexpr bool kSecure = !std::is_same_v<Stream, beast::tcp_stream>;

  StreamLink(State& state, Stream stream, std::shared_ptr<StreamBody> body, std::string head)
      : state_(state),
        stream_(std::move(stream)),
        tick_(stream_.get_executor()),
        body_(std::move(body)),
        head_(std::move(head)) {}

  void Start() {
    if constexpr (kSecure) {
      state_.connections.insert(shared_from_this());
      state_.open = state_.connections.size();
    } else {
      state_.streams.insert(shared_from_this());
    }
    // An empty chunk would end the body: only a non-empty one goes out.
    const std::string first = body_->Take();
    WriteStream(std::move(head_) + (first.empty() ? "" : Chunk(first)));
    WatchPeer();
    Tick();
  }

  void Pump() override {
    if (closed_) return;
    if (writing_) {
      // Sent as soon as the write on its way has ended.
      pumpAfterWrite_ = true;
      return;
    }
    pumpAfterWrite_ = false;
    std::string data = body_->Take();
    if (data.empty()) {
      if (!body_->Finished()) return;
      finishing_ = true;
      WriteStream("0\r\n\r\n");
      return;
    }
    WriteStream(Chunk(data));
  }

  void Wind() override { Close(); }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    ErrorCode ignored;
    Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    Lowest().close();
    tick_.cancel();
    body_->Close();
    auto self = shared_from_this();  // the set may hold the last reference
    if constexpr (kSecure) {
      state_.connections.erase(self);
      state_.open = state_.connections.size();
    } else {
      state_.streams.erase(self);
      --state_.streaming;
    }
  }

 private:
  std::shared_ptr<StreamLink> Self() { return std::static_pointer_cast<StreamLink>(shared_from_this()); }
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  void WriteStream(std::string bytes) {
    writing_ = true;
    pending_ = std::move(bytes);
    Lowest().expires_after(state_.limits.write_deadline);
    net::async_write(stream_, net::buffer(pending_), [self = Self()](ErrorCode ec, std::size_t) {
      self->writing_ = false;
      if (ec || self->closed_ || self->finishing_) return self->Close();
      // What came meanwhile waits for the wake-up that announced it, so a
      // finished write does not start another per event.
      if (self->pumpAfterWrite_) self->Pump();
    });
  }

  // A stream's client sends nothing more; reading (below TLS: nothing read
  // is kept) tells when it has gone.
  void WatchPeer() {
    Lowest().socket().async_read_some(net::buffer(scratch_), [self = Self()](ErrorCode ec, std::size_t) {
      if (ec) return self->Close();
      self->WatchPeer();
    });
  }

  void Tick() {
    tick_.expires_after(kStreamTick);
    tick_.async_wait([self = Self()](ErrorCode ec) {
      if (ec || self->closed_) return;
      self->Pump();
      self->Tick();
    });
  }

  State& state_;
  Stream stream_;
  net::steady_timer tick_;
  std::shared_ptr<StreamBody> body_;
  std::string head_;
  std::string pending_;
  std::array<char, 4096> scratch_{};
  bool writing_ = false;
  bool pumpAfterWrite_ = false;
  bool finishing_ = false;
  bool closed_ = false;
};

// Hands a plain connection's socket, whose answer is a stream, over to the
// streams thread; on failure the socket is closed and the stream ended.
inline void HandOverStream(State& state, tcp::socket& socket, std::shared_ptr<StreamBody> body, std::string head) {
  ErrorCode ec;
  const auto protocol = socket.local_endpoint(ec).protocol();
  if (ec) {
    body->Close();
    return;
  }
  const int descriptor = socket.release(ec);
  if (ec) {
    body->Close();
    return;
  }
  ++state.streaming;
  net::post(state.streams_io, [&state, descriptor, protocol, body = std::move(body), head = std::move(head)]() mutable {
    tcp::socket moved(state.streams_io);
    ErrorCode failed;
    if (!state.streams_closed) moved.assign(protocol, descriptor, failed);
    if (state.streams_closed || failed) {
      ::close(descriptor);
      body->Close();
      --state.streaming;
      return;
    }
    std::make_shared<StreamLink<beast::tcp_stream>>(state, beast::tcp_stream(std::move(moved)), std::move(body),
                                                    std::move(head))
        ->Start();
  });
}

// One accepted connection, from its first header byte (or its TLS
// handshake) to its close. Lives on the network thread; a pool thread only
// ever posts an answer back.
template <class Stream>
class Connection final : public Link {
 public:
  static constexpr bool kSecure = !std::is_same_v<Stream, beast::tcp_stream>;

  template <class... Args>
  Connection(State& state, Args&&... args) : state_(state), stream_(std::forward<Args>(args)...) {}

  void Start() {
    ErrorCode ec;
    const auto remote = Lowest().socket().remote_endpoint(ec);
    if (!ec) peer_ = remote.address().to_string();
    if constexpr (kSecure) {
      // The handshake counts against the header's deadline.
      Lowest().expires_after(state_.limits.header_deadline);
      stream_.async_handshake(Stream::server, [self = Self()](ErrorCode failed) {
        if (failed) return self->Close();
        self->ReadHeader();
      });
    } else {
      ReadHeader();
    }
  }

  // Its stream, if any, is a StreamLink of its own.
  void Pump() override {}

  void Wind() override {
    keepAlive_ = false;
    if (!busy_) Close();
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    ErrorCode ignored;
    Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    Lowest().close();
    LetGo();
  }

 private:
  std::shared_ptr<Connection> Self() { return std::static_pointer_cast<Connection>(shared_from_this()); }
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  void ReadHeader() {
    if (closed_) return;
    if (state_.stopping) return Close();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(state_.limits.max_header_bytes));
    parser_->body_limit(state_.limits.max_body_bytes);
    Lowest().expires_after(state_.limits.header_deadline);
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             [self = Self()](ErrorCode ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(ErrorCode ec) {
    if (closed_) return;
    if (ec == bhttp::error::header_limit) return AnswerAndClose(431, "cabeçalho da requisição grande demais");
    if (ec == bhttp::error::body_limit) return AnswerAndClose(413, "corpo da requisição grande demais");
    if (IsMalformed(ec)) return AnswerAndClose(400, "requisição inválida");
    if (ec) return Close();
    const auto& header = parser_->get();
    if (const auto length = parser_->content_length(); length && *length > state_.limits.max_body_bytes) {
      return AnswerAndClose(413, "corpo da requisição grande demais");
    }
    if (parser_->is_done()) return Dispatch();
    if (beast::iequals(header[bhttp::field::expect], "100-continue")) {
      pending_ = "HTTP/1.1 100 Continue\r\n\r\n";
      Lowest().expires_after(state_.limits.write_deadline);
      net::async_write(stream_, net::buffer(pending_), [self = Self()](ErrorCode ec, std::size_t) {
        if (ec) return self->Close();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    if (closed_) return;
    Lowest().expires_after(state_.limits.body_deadline);
    bhttp::async_read(stream_, buffer_, *parser_, [self = Self()](ErrorCode ec, std::size_t) {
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
    request.peer = peer_;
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
    Lowest().expires_never();
    keepAlive_ = parser_->get().keep_alive() && !state_.stopping;
    headRequest_ = parser_->get().method() == bhttp::verb::head;
    Request request = TakeRequest();
    parser_.reset();
    Response response;
    if (state_.handlers.answer_at_once && state_.handlers.answer_at_once(request, response)) {
      return Send(std::move(response));
    }
    busy_ = true;
    auto self = Self();
    State& state = state_;
    // The headers set so far (the cross-origin ones) stay on the answer.
    const bool queued =
        state_.pool.Run([self, &state, request = std::move(request), response = std::move(response)]() mutable {
          try {
            state.handlers.answer(request, response);
          } catch (const std::exception& error) {
            response = state.RefusalAnswer(500, error.what());
          }
          net::post(state.io, [self, response = std::move(response)]() mutable {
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
    Lowest().expires_after(state_.limits.write_deadline);
    net::async_write(stream_, net::buffer(pending_), [self = Self()](ErrorCode ec, std::size_t) {
      if (ec) return self->Close();
      self->pending_.clear();
      if (self->keepAlive_ && !self->state_.stopping) return self->ReadHeader();
      self->Linger();
    });
  }

  void AnswerAndClose(int status, std::string_view message) {
    keepAlive_ = false;
    headRequest_ = false;
    Send(state_.RefusalAnswer(status, message));
  }

  // Closes the sending side, then drops what the client still sends for a
  // moment before closing, so the client reads the answer instead of a reset.
  void Linger() {
    ErrorCode ignored;
    Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
    Lowest().expires_after(kDrainLimit);
    Drain();
  }

  // Reads below TLS: what is dropped needs no decrypting.
  void Drain() {
    if (closed_) return;
    Lowest().async_read_some(net::buffer(scratch_), [self = Self()](ErrorCode ec, std::size_t read) {
      self->drained_ += read;
      if (ec || self->drained_ > kMaxDrainBytes) return self->Close();
      self->Drain();
    });
  }

  // The stream goes on in a StreamLink, which takes the connection over:
  // this side only lets go.
  void StartStream(Response response) {
    if constexpr (kSecure) {
      auto link = std::make_shared<StreamLink<Stream>>(state_, std::move(stream_), std::move(response.stream),
                                                       StreamHead(response));
      closed_ = true;
      LetGo();
      link->Start();
    } else {
      HandOverStream(state_, Lowest().socket(), std::move(response.stream), StreamHead(response));
      closed_ = true;
      LetGo();
    }
  }

  void LetGo() {
    auto self = shared_from_this();  // the set may hold the last reference
    state_.connections.erase(self);
    state_.open = state_.connections.size();
  }

  State& state_;
  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::string peer_;
  std::string pending_;
  std::array<char, 4096> scratch_{};
  std::size_t drained_ = 0;
  bool keepAlive_ = false;
  bool headRequest_ = false;
  bool busy_ = false;
  bool closed_ = false;
};

// Counts a new connection in and starts it.
template <class Served>
void Open(State& state, std::shared_ptr<Served> connection) {
  state.connections.insert(connection);
  state.open = state.connections.size();
  connection->Start();
}

}  // namespace zelvo::http::served
