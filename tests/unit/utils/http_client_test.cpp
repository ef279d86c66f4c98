// The HTTP client against loopback servers: plain http, and https with a
// certificate made for the test and trusted through the client's options.
#include "utils/http_client.hpp"

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "utils/process.hpp"

namespace zelvo::utils {
namespace {

using ::testing::HasSubstr;

namespace detail {

// A server on a loopback port, listening once its routes are set by Start,
// stopped and joined on destruction. Handlers that wait watch `stopping`, so
// the server never waits for them long.
class LoopbackServer {
 public:
  // The port is bound here, before anything listens, so URL() already gives a usable address while
  // routes are being set. A redirect handler can therefore name its own server or another one that
  // has not started yet.
  explicit LoopbackServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  }
  // The flag goes up before stop() because the listener thread ends only after running handlers
  // have returned. A handler asleep in a wait loop sees the flag within one 50 ms step. A server
  // that was never started has no thread to join.
  ~LoopbackServer() {
    stopping = true;
    server_->stop();
    if (listener_.joinable()) listener_.join();
  }
  // Set the routes before calling this, since the listener thread reads them without a lock.
  // Returning only once the server reports that it is running keeps a first request, or an early
  // destruction, from racing with the start of listening.
  void Start() {
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  httplib::Server& Routes() { return *server_; }
  std::string URL(const std::string& scheme, const std::string& path) const {
    return fmt::format("{}://127.0.0.1:{}{}", scheme, port_, path);
  }

  // Both members are atomic because the server's worker threads and the test thread use them at
  // the same time.
  std::atomic<bool> stopping = false;
  std::atomic<int> requests = 0;

 private:
  // Held through the base class so that a plain server and an SSLServer fit the same wrapper.
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread listener_;
};

// Compresses in a single call: deflateBound gives the worst-case size for this input, so one
// deflate with Z_FINISH has room to write the whole stream. If zlib cannot be set up, the result
// is an empty string.
std::string Gzip(const std::string& text) {
  z_stream stream{};
  // 15 window bits plus 16: a gzip wrapper, as Content-Encoding: gzip wants.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  std::string out(deflateBound(&stream, text.size()), '\0');
  // The input field of zlib is not const in its default build, hence the cast; deflate only reads
  // from it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // The buffer was sized for the worst case, so it is cut to the bytes really written. Otherwise
  // zero bytes would follow the end of the gzip stream in the answer.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A self-signed certificate for 127.0.0.1, made by the openssl program.
class TestCertificate {
 public:
  // The process id in the folder name keeps test programs running at the same time from
  // overwriting each other's key and certificate.
  TestCertificate() {
    folder_ = std::filesystem::temp_directory_path() / fmt::format("zelvo-http-{}", ::getpid());
    std::filesystem::create_directories(folder_);
    // The client connects to an IP address, so the address must appear as an IP entry in
    // subjectAltName for the host check to pass. With -nodes the key has no passphrase, and the
    // server can load it unattended.
    const std::string command = fmt::format(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout {} -out {} >/dev/null 2>&1",
        Key(), Certificate());
    // A missing openssl program, or one that rejects these arguments, gives a nonzero status. That
    // is recorded rather than thrown, so a test can ask Made() and skip itself.
    made_ = std::system(command.c_str()) == 0;
  }
  ~TestCertificate() { std::filesystem::remove_all(folder_); }
  bool Made() const { return made_; }
  std::string Key() const { return (folder_ / "key.pem").string(); }
  std::string Certificate() const { return (folder_ / "cert.pem").string(); }

 private:
  std::filesystem::path folder_;
  bool made_ = false;
};

}  // namespace detail

using detail::LoopbackServer;

// The body cap is 1u << 20 = 1,048,576 bytes, the 1 MiB named in the error text that the cap test
// expects. The error-body cap of 100 bytes is far smaller, so a result shows which of the two was
// applied.
HttpOptions SmallLimits() {
  return HttpOptions{.timeout = std::chrono::seconds(10), .max_body_bytes = 1u << 20, .max_error_body_bytes = 100};
}

// The secure server offers one redirect that stays on https and one that leads to plain http. The
// first must be followed and the second refused, which shows that the refusal comes from the
// change of scheme and not from redirects being off.
TEST(HttpClient, RedirectFromHttpsToHttpIsRefused) {
  detail::TestCertificate certificate;
  if (!certificate.Made()) GTEST_SKIP() << "the openssl program is needed to make a test certificate";
  // Declared before the secure server because that server's /down handler refers to it. Locals are
  // destroyed in reverse order, so the handler's server is gone before the object it points to.
  LoopbackServer plain(std::make_unique<httplib::Server>());
  plain.Routes().Get("/target", [&plain](const httplib::Request&, httplib::Response& r) {
    ++plain.requests;
    r.set_content("plain", "text/plain");
  });
  LoopbackServer secure(
      std::make_unique<httplib::SSLServer>(certificate.Certificate().c_str(), certificate.Key().c_str()));
  secure.Routes().Get("/down", [&plain](const httplib::Request&, httplib::Response& r) {
    r.set_redirect(plain.URL("http", "/target"));
  });
  secure.Routes().Get("/across", [&secure](const httplib::Request&, httplib::Response& r) {
    r.set_redirect(secure.URL("https", "/target"));
  });
  secure.Routes().Get("/target", [](const httplib::Request&, httplib::Response& r) { r.set_content("secure", "text/plain"); });

  plain.Start();
  secure.Start();

  // The /across redirect keeps scheme, host and port, so it passes even the same-origin rule. The
  // /down redirect changes the scheme and the port, so both rules have to refuse it.
  for (RedirectRule rule : {RedirectRule::kNoDowngrade, RedirectRule::kSameOrigin}) {
    HttpOptions options = SmallLimits();
    options.redirects = rule;
    // Without this the self-signed certificate would fail verification, and the request would end
    // before any redirect was seen.
    options.trusted_certificates = certificate.Certificate();
    auto kept = SendHttp(*Context::Background(), {.url = secure.URL("https", "/across")}, options);
    ASSERT_TRUE(kept) << kept.error().message();
    EXPECT_EQ(kept->body, "secure");

    auto downgraded = SendHttp(*Context::Background(), {.url = secure.URL("https", "/down")}, options);
    ASSERT_FALSE(downgraded);
    EXPECT_THAT(downgraded.error().message(), HasSubstr("recusado"));
    // An error alone would not show that nothing was sent, since the client could fail after
    // contacting the plain server. Only /down leads there, so the count must still be 0 after both
    // rounds of the loop.
    EXPECT_EQ(plain.requests, 0) << "the request went out over plain http";
  }
}

// The route redirects to itself, so the transfer can end only by the client's own limit on
// redirects.
TEST(HttpClient, ARedirectLoopEnds) {
  LoopbackServer server(std::make_unique<httplib::Server>());
  server.Routes().Get("/loop", [&server](const httplib::Request&, httplib::Response& r) {
    ++server.requests;
    r.set_redirect(server.URL("http", "/loop"));
  });
  server.Start();
  auto looped = SendHttp(*Context::Background(), {.url = server.URL("http", "/loop")}, SmallLimits());
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error().message(), "redirecionamentos demais");
  // The first request is not a redirect, hence the extra one: with a limit of 5, the server would
  // see 6 requests before the client gives up.
  EXPECT_EQ(server.requests, kMaxRedirects + 1);
}

// The two bodies differ by one byte: 1,048,576 is accepted and 1,048,577 is refused. A run of one
// repeated letter compresses to a small fraction of the cap, so the over-cap gzip case can fail
// only if the client counts bytes after decompression.
TEST(HttpClient, BodiesAreCappedAfterDecompression) {
  const std::string at_cap(1u << 20, 'z');
  const std::string over_cap(at_cap.size() + 1, 'z');
  LoopbackServer server(std::make_unique<httplib::Server>());
  auto serve = [&server](const std::string& path, int status, const std::string& body, bool gzip) {
    // The values are captured by copy because the handler runs long after this call has returned.
    // The case table is also declared after the server and so is destroyed before it.
    server.Routes().Get(path, [status, body, gzip](const httplib::Request&, httplib::Response& r) {
      r.status = status;
      if (gzip) r.set_header("Content-Encoding", "gzip");
      // Not a text type: the server would compress that on its own.
      r.set_content(gzip ? detail::Gzip(body) : body, "application/octet-stream");
    });
  };
  struct Case {
    std::string path;
    int status;
    std::string body;
    bool gzip;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"/plain-at-cap", 200, at_cap, false, false},
      {"/gzip-at-cap", 200, at_cap, true, false},
      {"/plain-over-cap", 200, over_cap, false, true},
      {"/gzip-over-cap", 200, over_cap, true, true},
      {"/error-plain", 500, over_cap, false, false},
      {"/error-gzip", 500, over_cap, true, false},
  };
  // Routes are registered for the whole table before the server starts, then requested in a second
  // pass.
  for (const Case& c : cases) serve(c.path, c.status, c.body, c.gzip);
  server.Start();
  for (const Case& c : cases) {
    auto answer = SendHttp(*Context::Background(), {.url = server.URL("http", c.path)}, SmallLimits());
    if (c.fails) {
      ASSERT_FALSE(answer) << c.path;
      EXPECT_EQ(answer.error().message(), "resposta maior que o limite de 1 MiB") << c.path;
      // A failed result holds no answer, so the checks below must not be reached for it.
      continue;
    }
    ASSERT_TRUE(answer) << c.path << ": " << answer.error().message();
    // An HTTP error status is still a successful call: a 500 arrives as an answer with its status.
    // Its body of 1,048,577 bytes is cut to 100 instead of failing the call, compressed or not.
    EXPECT_EQ(answer->status, c.status) << c.path;
    // An error body is kept only up to its own, smaller limit.
    EXPECT_EQ(answer->body, c.status == 200 ? c.body : c.body.substr(0, 100)) << c.path;
  }
}

TEST(HttpClient, AStalledAnswerEndsAtTheStallLimit) {
  LoopbackServer server(std::make_unique<httplib::Server>());
  server.Routes().Get("/stall", [&server](const httplib::Request&, httplib::Response& r) {
    // The answer announces 1000 bytes but delivers one. After that byte the server calls the
    // provider again with offset 1, which enters the wait, so the client sees an open connection
    // with no data.
    r.set_content_provider(1000, "application/octet-stream", [&server](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset == 0) return sink.write("f", 1);
      // 600 steps of 50 ms make 30 seconds, twice the 15 allowed below. A transfer that ends in
      // time was therefore ended by the client, not by the server giving up.
      for (int waited = 0; !server.stopping && waited < 600; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return false;
    });
  });
  server.Start();
  HttpOptions options{.stall_limit = std::chrono::seconds(1), .max_body_bytes = 1u << 20};
  std::string received;
  const auto start = std::chrono::steady_clock::now();
  auto stalled = StreamHttp(*Context::Background(), {.url = server.URL("http", "/stall")}, options,
                            [&received](std::string_view piece) -> Result<void> {
                              received.append(piece);
                              return {};
                            });
  ASSERT_FALSE(stalled);
  EXPECT_THAT(stalled.error().message(), HasSubstr("tempo esgotado: nenhum dado recebido em 1 s"));
  // The byte that came before the stall must have reached the sink even though the call as a whole
  // fails.
  EXPECT_EQ(received, "f");
  // libcurl averages the speed over a few seconds: the end comes some
  // seconds after the limit, long before the server would go on.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

// Covers two ways of stopping from the caller's side: cancelling the context from another thread
// while the server is silent, and returning an error from the sink once data has arrived.
TEST(HttpClient, CancellationAndSinkErrorsStopTheTransfer) {
  LoopbackServer server(std::make_unique<httplib::Server>());
  server.Routes().Get("/slow", [&server](const httplib::Request&, httplib::Response& r) {
    // The handler holds its answer back for up to 100 steps of 50 ms, 5 seconds, so the
    // cancellation at 200 ms falls while the client is still waiting for headers.
    for (int waited = 0; !server.stopping && waited < 100; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    r.set_content("late", "text/plain");
  });
  server.Routes().Get("/body", [](const httplib::Request&, httplib::Response& r) { r.set_content("body", "text/plain"); });
  server.Start();
  auto ctx = Context::Background();
  std::thread canceller([ctx] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ctx->Cancel();
  });
  auto cancelled = SendHttp(*ctx, {.url = server.URL("http", "/slow")}, SmallLimits());
  // Joined before the first ASSERT, because a failed ASSERT returns from the test, and destroying
  // a thread that is still joinable ends the whole program.
  canceller.join();
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(Is(cancelled.error(), ErrCancelled)) << cancelled.error().message();

  // The sink's own error must come back with its text unchanged, not replaced by a general
  // transfer error.
  auto refused = StreamHttp(*Context::Background(), {.url = server.URL("http", "/body")}, SmallLimits(),
                            [](std::string_view) -> Result<void> { return Fail("disco cheio"); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "disco cheio");
}

// libcurl can also read file URLs, which need no server. The refusal therefore has to come from a
// check of the scheme, and the message shows that it did.
TEST(HttpClient, OnlyHttpAndHttpsAreSpoken) {
  auto file = SendHttp(*Context::Background(), {.url = "file:///etc/passwd"}, SmallLimits());
  ASSERT_FALSE(file);
  EXPECT_THAT(file.error().message(), HasSubstr("apenas http e https"));
}

}  // namespace
}  // namespace zelvo::utils
