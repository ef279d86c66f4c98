// An event stream served over TLS: the same stream path as a plain one
// (the head and what was waiting, then what each wake-up brings), on a
// certificate made here.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "http/http_server.hpp"
#include "http/tls/tls.hpp"
#include "../support/loopback.hpp"

namespace zelvo::http {
namespace {

using namespace std::chrono_literals;

// A self-signed certificate and its key, written as PEM files.
class SelfSigned {
 public:
  // The process id keeps test processes that run side by side out of each other's folder. The
  // destructor removes the whole folder, so one process should hold only one of these at a time.
  SelfSigned() : folder_(std::filesystem::temp_directory_path() / ("zelvo-tls-stream-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
    EVP_PKEY* key = EVP_EC_gen("prime256v1");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from now for 3600 seconds, so one hour, counted from the moment of the test.
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    // The first -1 lets OpenSSL measure the string, the second appends the entry at the end of the
    // name, and 0 starts a new name component.
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer equal to subject, together with the signature by its own key below, makes the
    // certificate self-signed. It is set before signing because the signature covers it.
    X509_set_issuer_name(certificate, name);
    // X509_sign returns the signature's size, hence the test for more than 0. The chain stops at
    // the first failure, so the key file is written only after the certificate file. A constructor
    // has no result to return, so made_ keeps it for Made().
    made_ = key != nullptr && X509_sign(certificate, key, EVP_sha256()) > 0 && Write(Certificate(), [&](FILE* out) {
              return PEM_write_X509(out, certificate) == 1;
            }) && Write(Key(), [&](FILE* out) {
              // No cipher and no passphrase: the key goes out unencrypted, and loading it asks for
              // nothing.
              return PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
            });
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
  ~SelfSigned() { std::filesystem::remove_all(folder_); }
  bool Made() const { return made_; }
  std::string Certificate() const { return (folder_ / "cert.pem").string(); }
  std::string Key() const { return (folder_ / "key.pem").string(); }

 private:
  // The file is closed even when the writer failed, so the handle does not leak. The result of
  // fclose counts too, because buffered bytes may reach the file only then.
  template <class Writer>
  static bool Write(const std::string& path, Writer write) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return false;
    const bool written = write(out);
    return std::fclose(out) == 0 && written;
  }

  std::filesystem::path folder_;
  bool made_ = false;
};

// Text waits here until the server takes it in one piece. The test pushes while the server may be
// taking, so both sides go through the mutex.
class Lines final : public StreamBody {
 public:
  void Push(std::string line) {
    std::lock_guard lock(mutex_);
    waiting_ += line;
  }
  std::string Take() override {
    std::lock_guard lock(mutex_);
    // Reading and emptying happen under one lock, so a push lands wholly in this take or in a
    // later one, never in both.
    return std::exchange(waiting_, "");
  }
  // The stream never ends by itself, which keeps the connection open until the server stops.
  bool Finished() const override { return false; }
  void Close() override {}

 private:
  std::mutex mutex_;
  std::string waiting_;
};

// A TLS client that trusts anything: the test checks the stream, not the
// certificate.
class TlsClient {
 public:
  // A failed connection leaves ssl_ null and connected_ false. Connected() must therefore be
  // checked before Send or ReadUntil, which use ssl_ directly.
  explicit TlsClient(int port) : context_(SSL_CTX_new(TLS_client_method())), fd_(testing::ConnectLoopback(port)) {
    if (fd_ < 0) return;
    ssl_ = SSL_new(context_);
    SSL_set_fd(ssl_, fd_);
    connected_ = SSL_connect(ssl_) == 1;
  }
  // SSL_set_fd does not hand over ownership of the socket, so it is closed here, after the SSL
  // object that uses it is gone.
  ~TlsClient() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    SSL_CTX_free(context_);
    if (fd_ >= 0) ::close(fd_);
  }
  bool Connected() const { return connected_; }
  void Send(std::string_view text) { SSL_write(ssl_, text.data(), static_cast<int>(text.size())); }
  // Searches all that has been received after every read, so a text split over two reads still
  // matches. Text that arrived earlier is found without reading, and a closed or failed connection
  // gives false.
  bool ReadUntil(std::string_view text) {
    char buffer[4096];
    while (received.find(text) == std::string::npos) {
      const int read = SSL_read(ssl_, buffer, sizeof buffer);
      if (read <= 0) return false;
      received.append(buffer, static_cast<std::size_t>(read));
    }
    return true;
  }

  std::string received;

 private:
  SSL_CTX* context_;
  int fd_;
  SSL* ssl_ = nullptr;
  bool connected_ = false;
};

TEST(TlsStream, SendsTheHeadWhatWaitedAndWhatEachWakeUpBrings) {
  SelfSigned certificate;
  ASSERT_TRUE(certificate.Made());
  auto lines = std::make_shared<Lines>();
  HttpHandlers handlers;
  handlers.answer_at_once = [lines](const Request&, Response& response) {
    response.status = 200;
    response.SetHeader("Content-Type", "text/event-stream");
    response.stream = lines;
    return true;
  };
  HttpServer server(handlers, HttpLimits{});
  // TLS is set up before the server listens, so even the first connection meets it.
  ASSERT_TRUE(ServeWithTls(server, certificate.Certificate(), certificate.Key()).has_value());
  auto bound = server.Listen("127.0.0.1", 0);
  ASSERT_TRUE(bound.has_value());
  server.Serve();

  // Pushed before a client exists and with no WakeStreams call after it, so the request itself has
  // to bring it out.
  lines->Push("esperava;");
  TlsClient client(bound->port);
  ASSERT_TRUE(client.Connected());
  client.Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(client.ReadUntil("esperava;"));
  EXPECT_TRUE(client.received.starts_with("HTTP/1.1 200 OK\r\n")) << client.received;
  // The length of the stream is not known when the head is sent, so the body is framed in chunks.
  EXPECT_NE(client.received.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << client.received;
  // Each line is awaited before the next is pushed. Pushed together, both could leave in one take
  // and the second wake-up would prove nothing.
  for (const std::string line : {"primeiro;", "segundo;"}) {
    lines->Push(line);
    server.WakeStreams();
    ASSERT_TRUE(client.ReadUntil(line)) << client.received;
  }
  // The stream counts as an open connection until the server stops.
  EXPECT_EQ(server.OpenConnections(), 1u);
  // The stream still reports itself unfinished here, so Stop has to end it within the deadline
  // instead of waiting for it.
  EXPECT_TRUE(server.Stop(std::chrono::steady_clock::now() + 5s));
}

}  // namespace
}  // namespace zelvo::http
