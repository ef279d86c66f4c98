// The bridge's event stream under a flood: the streams are woken in
// batches, yet a client that keeps reading gets every event, in order.
#include "studio/event_stream.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "http/http_server.hpp"
#include "studio/server.hpp"
#include "../support/loopback.hpp"

namespace zelvo::studio {
namespace {

using namespace std::chrono_literals;

// Reads the stream on a thread of its own until `last` arrives or nothing
// comes for five seconds.
class StreamReader {
 public:
  StreamReader(int port, std::string last) : last_(std::move(last)), fd_(testing::ConnectLoopback(port)) {
    if (fd_ < 0) return;
    const std::string request = "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    (void)::send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
    ReadUntil("\r\n\r\n", head_);
    reader_ = std::thread([this] { ReadUntil(last_, body_); });
  }
  ~StreamReader() {
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool Subscribed() const { return head_.find("\r\n\r\n") != std::string::npos; }
  const std::string& Body() {
    if (reader_.joinable()) reader_.join();
    return body_;
  }

 private:
  void ReadUntil(const std::string& text, std::string& into) {
    char buffer[65536];
    while (into.find(text) == std::string::npos) {
      const ssize_t read = ::recv(fd_, buffer, sizeof buffer, 0);
      if (read <= 0) return;
      into.append(buffer, static_cast<std::size_t>(read));
    }
  }

  std::string last_;
  int fd_;
  std::string head_;
  std::string body_;
  std::thread reader_;
};

TEST(EventStream, AClientThatKeepsUpGetsEveryEventOfAFloodInOrder) {
  auto hub = events::NewHub(Server::kHistoryLimit);
  auto encoded = std::make_shared<EncodedEvents>();
  http::HttpHandlers handlers;
  handlers.answer_at_once = [&](const http::Request&, http::Response& response) {
    response.stream = std::make_shared<EventStreamBody>(hub->Subscribe(), encoded);
    return true;
  };
  http::HttpServer server(handlers, Server::Limits());
  auto bound = server.Listen("127.0.0.1", 0);
  ASSERT_TRUE(bound.has_value());
  server.Serve();
  StreamingEmitter emitter(*hub, [&] { server.WakeStreams(); });

  // Far more events within one batching interval than a subscriber's queue
  // holds, paced as a busy run emits them.
  constexpr int kEvents = 10 * static_cast<int>(events::EventQueue::kCapacity);
  const auto marker = [](int i) { return "evento " + std::to_string(i) + ";"; };
  StreamReader reader(bound->port, marker(kEvents - 1));
  ASSERT_TRUE(reader.Subscribed());
  for (int i = 0; i < kEvents; ++i) {
    emitter.Emit(events::Event{.kind = events::EventKind::kLog, .step = "flood", .message = marker(i),
                              .level = events::EventLevel::kInfo});
    std::this_thread::sleep_for(500us);
  }
  const std::string& body = reader.Body();
  std::size_t at = 0;
  for (int i = 0; i < kEvents; ++i) {
    at = body.find(marker(i), at);
    ASSERT_NE(at, std::string::npos) << marker(i) << " faltou";
  }
  EXPECT_TRUE(server.Stop(std::chrono::steady_clock::now() + 5s));
}

}  // namespace
}  // namespace zelvo::studio
