// The server's event streams: a flood of wake-ups is gathered into a few
// writes, nothing is lost or reordered, and a quiet stream still sends an
// event at once.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "http/http_server.hpp"
#include "../support/loopback.hpp"

namespace zelvo::http {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Lines pushed from the test, taken by the network thread; counts the takes
// that found something, which is the number of writes.
class LineStream final : public StreamBody {
 public:
  void Push(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::string Take() override {
    std::lock_guard lock(mutex_);
    std::string out;
    for (auto& line : lines_) out += line;
    lines_.clear();
    if (!out.empty()) ++writes;
    return out;
  }
  bool Finished() const override { return false; }
  void Close() override {}

  std::atomic<int> writes{0};

 private:
  std::mutex mutex_;
  std::deque<std::string> lines_;
};

class Client {
 public:
  explicit Client(int port) : fd_(testing::ConnectLoopback(port)) {}
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Connected() const { return fd_ >= 0; }
  void Send(std::string_view text) { (void)::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
  // Reads until `text` has arrived or nothing comes for five seconds.
  bool ReadUntil(std::string_view text) {
    char buffer[4096];
    while (received.find(text) == std::string::npos) {
      const ssize_t read = ::recv(fd_, buffer, sizeof buffer, 0);
      if (read <= 0) return false;
      received.append(buffer, static_cast<std::size_t>(read));
    }
    return true;
  }

  std::string received;

 private:
  int fd_;
};

struct StreamingServer {
  explicit StreamingServer(HttpLimits limits = {}) : server(Handlers(stream), std::move(limits)) {
    auto bound = server.Listen("127.0.0.1", 0);
    if (bound) port = bound->port;
    server.Serve();
  }
  ~StreamingServer() { server.Stop(Clock::now() + 5s); }

  static HttpHandlers Handlers(const std::shared_ptr<LineStream>& stream) {
    HttpHandlers handlers;
    handlers.answer_at_once = [stream](const Request&, Response& response) {
      response.stream = stream;
      return true;
    };
    return handlers;
  }

  std::shared_ptr<LineStream> stream = std::make_shared<LineStream>();
  HttpServer server;
  int port = 0;
};

// The batching interval of the server's streams.
constexpr auto kWakeInterval = 50ms;

TEST(StreamWake, AFloodOfWakeUpsIsSentInFewWritesInOrder) {
  constexpr int kLines = 300;
  HttpLimits limits;
  // No early wake-up: the interval alone bounds the writes.
  limits.stream_wake_burst = kLines + 1;
  StreamingServer serving(limits);
  ASSERT_NE(serving.port, 0);
  Client client(serving.port);
  ASSERT_TRUE(client.Connected());
  client.Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(client.ReadUntil("\r\n\r\n"));

  const auto started = Clock::now();
  for (int i = 0; i < kLines; ++i) {
    serving.stream->Push("line " + std::to_string(i) + ";");
    serving.server.WakeStreams();
    std::this_thread::sleep_for(500us);
  }
  ASSERT_TRUE(client.ReadUntil("line " + std::to_string(kLines - 1) + ";"));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);

  std::string expected;
  for (int i = 0; i < kLines; ++i) expected += "line " + std::to_string(i) + ";";
  std::string sent;
  for (std::size_t at = client.received.find("\r\n\r\n") + 4; at < client.received.size();) {
    const std::size_t line_end = client.received.find("\r\n", at);
    ASSERT_NE(line_end, std::string::npos);
    const std::size_t size = std::stoul(client.received.substr(at, line_end - at), nullptr, 16);
    sent += client.received.substr(line_end + 2, size);
    at = line_end + 2 + size + 2;
  }
  EXPECT_EQ(sent, expected);
  // One write per wake-up interval at most, whatever the number of events.
  EXPECT_LE(serving.stream->writes.load(), elapsed / kWakeInterval + 3) << "em " << elapsed.count() << " ms";
}

TEST(StreamWake, AnEventAfterAQuietSpellGoesOutAtOnce) {
  StreamingServer serving;
  ASSERT_NE(serving.port, 0);
  Client client(serving.port);
  ASSERT_TRUE(client.Connected());
  client.Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(client.ReadUntil("\r\n\r\n"));
  std::this_thread::sleep_for(kWakeInterval);
  for (const std::string line : {"primeiro;", "segundo;"}) {
    const auto started = Clock::now();
    serving.stream->Push(line);
    serving.server.WakeStreams();
    ASSERT_TRUE(client.ReadUntil(line));
    // Far below the heartbeat: the wake-up sent it, not the tick.
    EXPECT_LT(Clock::now() - started, 1s);
    std::this_thread::sleep_for(kWakeInterval);
  }
}

}  // namespace
}  // namespace zelvo::http
