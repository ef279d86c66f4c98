/*
 * Drives Routes in memory, with no socket: Call builds a request, hands it to Routes::Answer and
 * returns the status and parsed body. Behind the routes sit a real service and a SQLite store in a
 * temporary folder, so a token from Register and a workspace id from one call stay usable in the
 * next. The log callback collects one line per answered request, which the logging test reads
 * back. A separate test checks which listening addresses CheckedAddress accepts, and needs none of
 * this set-up.
 */
#include "cloud_server/routes.hpp"

#include <stdlib.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "cloud_server/server_options.hpp"
#include "cloud_service/store.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud_server {
namespace {

using utils::Json;

class RoutesTest : public ::testing::Test {
 protected:
  // Builds from the bottom up, because the service is given a reference to the store and the
  // routes a reference to the service. TearDown goes the other way.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-routes-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer, so folder_ can only take the name
    // after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    auto store = cloud_service::OpenStore("sqlite:" + folder_ + "/db.sqlite");
    ASSERT_TRUE(store) << store.error().message();
    store_ = std::move(*store);
    ServerOptions options;
    options.test_limits = true;
    service_ = std::make_unique<cloud_service::Service>(*store_, ServiceOptionsOf(options));
    // The callback captures the fixture and writes to logged_, which is declared after routes_ and
    // so would be destroyed before it. TearDown resets routes_ explicitly, while logged_ still
    // exists.
    routes_ = std::make_unique<Routes>(*service_, [this](const RouteLog& entry) {
      logged_.push_back(entry.request.method + " " + entry.request.path + " " + std::to_string(entry.status));
    });
  }
  void TearDown() override {
    routes_.reset();
    service_.reset();
    store_.reset();
    std::filesystem::remove_all(folder_);
  }

  struct Answer {
    int status;
    Json body;
  };

  // Fills in by hand what a connection would supply. The path is decoded from the target, and an
  // empty token sends no Authorization header at all, which is how the tests make an anonymous
  // call.
  Answer Call(std::string method, std::string target, std::string body = "", std::string token = "") {
    http::Request request;
    request.method = std::move(method);
    request.target = std::move(target);
    request.path = http::DecodedPath(request.target);
    request.body = std::move(body);
    request.peer = "127.0.0.1";
    if (!token.empty()) request.headers["authorization"] = "Bearer " + token;
    http::Response response;
    routes_->Answer(request, response);
    auto parsed = utils::ParseJSON(response.body);
    // A body that is not JSON comes back as a JSON string holding the raw text, so a failing check
    // can still print it.
    return {response.status, parsed ? *parsed : Json(response.body)};
  }

  // Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
  // function that returns a string. An answer object without accessToken yields an empty string.
  std::string Register(const std::string& email) {
    Answer registered = Call("POST", "/api/v1/auth/register",
                             Json{{"name", "Ana"}, {"email", email}, {"password", "senha-forte-1"}}.dump());
    EXPECT_EQ(registered.status, 201) << registered.body.dump();
    return registered.body.value("accessToken", "");
  }

  std::string folder_;
  std::unique_ptr<cloud_service::Store> store_;
  std::unique_ptr<cloud_service::Service> service_;
  std::unique_ptr<Routes> routes_;
  std::vector<std::string> logged_;
};

TEST_F(RoutesTest, StatusesMethodsAndErrorBodies) {
  const std::string token = Register("ana@zelvo.dev");
  Answer created = Call("POST", "/api/v1/workspaces", R"({"name": "Time", "slug": "time"})", token);
  ASSERT_EQ(created.status, 201) << created.body.dump();
  const std::string ws = created.body.value("id", "");

  // The authorised flag decides whether the registered user's token is sent, so the same target
  // can be checked with and without a login.
  struct Case {
    const char* method;
    std::string target;
    std::string body;
    bool authorised;
    int status;
  };
  // The rows pin the order of the checks as well as the routes. GET on auth/login answers 405 even
  // without a token, while GET on auth/me without one answers 401. Doubled and trailing slashes
  // still reach the workspace list. A segment decoding to invalid UTF-8 (%ff) or holding a NUL
  // (%00) is a 400, not a 404. /api/v10 must not match as if it began with /api/v1.
  const Case cases[] = {
      {"GET", "/api/v1/auth/me", "", true, 200},
      {"GET", "/api/v1/auth/me", "", false, 401},
      {"POST", "/api/v1/auth/me", "", true, 405},
      {"GET", "/api/v1/auth/login", "", false, 405},
      {"POST", "/api/v1/auth/login", "[1]", false, 400},
      {"POST", "/api/v1/auth/nada", "", false, 404},
      {"GET", "/api/v1/workspaces", "", true, 200},
      {"GET", "/api/v1//workspaces/", "", true, 200},
      {"PUT", "/api/v1/workspaces", "", true, 405},
      {"GET", "/api/v1/workspaces/" + ws + "/files", "", true, 200},
      {"GET", "/api/v1/workspaces/" + ws + "/sync/pull?x=1&sinceRevision=0", "", true, 200},
      {"GET", "/api/v1/workspaces/" + ws + "/sync/pull?sinceRevision=abc", "", true, 400},
      {"GET", "/api/v1/workspaces/" + ws + "/sync/logs", "", true, 200},
      {"POST", "/api/v1/workspaces/" + ws + "/sync/push", "{", true, 400},
      {"GET", "/api/v1/workspaces/" + ws + "/nada", "", true, 404},
      {"GET", "/api/v1/workspaces/%ff/files", "", true, 400},
      {"GET", "/api/v1/workspaces/a%00b/files", "", true, 400},
      {"GET", "/api/v1/cloud-agents", "", true, 200},
      {"GET", "/api/v1/cloud-agents/nenhum", "", true, 404},
      {"GET", "/api/v1", "", true, 404},
      {"GET", "/api/v10/workspaces", "", true, 404},
      {"GET", "/", "", false, 404},
  };
  for (const Case& c : cases) {
    Answer answer = Call(c.method, c.target, c.body, c.authorised ? token : "");
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.target << ": " << answer.body.dump();
    // The object check has to come first and has to be an ASSERT, since indexing a JSON string by
    // key throws. On an object, a missing message reads as null and merely fails the second check.
    if (answer.status >= 400) {
      ASSERT_TRUE(answer.body.is_object()) << c.target;
      EXPECT_TRUE(answer.body["message"].is_string()) << c.target;
    }
  }
}

TEST_F(RoutesTest, TheLogNamesThePathNeverTheQueryOrBody) {
  Register("ana@zelvo.dev");
  Call("POST", "/api/v1/auth/login", R"({"email": "ana@zelvo.dev", "password": "errada-123"})");
  // Sent without a token, so it is answered 401, and the log line expected below has lost the
  // query text.
  Call("GET", "/api/v1/workspaces/ws/sync/pull?sinceRevision=segredo");
  ASSERT_EQ(logged_.size(), 3u);
  EXPECT_EQ(logged_[0], "POST /api/v1/auth/register 201");
  EXPECT_EQ(logged_[1], "POST /api/v1/auth/login 401");
  EXPECT_EQ(logged_[2], "GET /api/v1/workspaces/ws/sync/pull 401");
}

TEST_F(RoutesTest, APushHasItsOwnCap) {
  const std::string token = Register("ana@zelvo.dev");
  Answer created = Call("POST", "/api/v1/workspaces", R"({"name": "Time", "slug": "time"})", token);
  const std::string ws = created.body.value("id", "");
  // Only the routes are rebuilt, with no log callback and a push cap of 64 bytes. The service
  // stays, so the token and workspace made above remain valid.
  routes_ = std::make_unique<Routes>(*service_, nullptr, 64);
  const std::string large_push = Json{{"baseRevision", 0}, {"files", Json::array()}, {"x", std::string(100, 'a')}}.dump();
  // The filler alone is 100 bytes, over the cap of 64, so the answer is 413. The push after it is
  // 32 bytes long and goes through.
  EXPECT_EQ(Call("POST", "/api/v1/workspaces/" + ws + "/sync/push", large_push, token).status, 413);
  EXPECT_EQ(Call("POST", "/api/v1/workspaces/" + ws + "/sync/push", R"({"baseRevision": 0, "files": []})", token).status,
            200);
  // Every other route keeps the 32 MiB cap, whatever the push's.
  const std::string named = Json{{"name", std::string(100, 'b')}, {"slug", "outro"}}.dump();
  // Checks only that the size is not the reason for a refusal. The body is over 64 bytes, so a
  // push cap applied to this route would show up as 413.
  EXPECT_NE(Call("POST", "/api/v1/workspaces", named, token).status, 413);
}

// Plain HTTP passes on loopback, or elsewhere when allow_plain_http is set. A certificate without
// its key, or a key without its certificate, is refused even on loopback. The last two rows fail
// on the address itself: a host name other than localhost is refused although plain HTTP is
// allowed, and so is an address without a port.
TEST(ServerOptions, PlainHttpOnlyOnLoopbackAndTlsNeedsBothFiles) {
  struct Case {
    const char* address;
    const char* cert;
    const char* key;
    bool plain;
    bool accepted;
  };
  const Case cases[] = {
      {"127.0.0.1:0", "", "", false, true},
      {"localhost:8787", "", "", false, true},
      {"[::1]:0", "", "", false, true},
      {"0.0.0.0:8787", "", "", false, false},
      {"192.168.0.2:80", "", "", false, false},
      {"0.0.0.0:8787", "", "", true, true},
      {"0.0.0.0:8443", "c.pem", "k.pem", false, true},
      {"0.0.0.0:8443", "c.pem", "", false, false},
      {"127.0.0.1:0", "", "k.pem", false, false},
      {"exemplo.com:80", "", "", true, false},
      {"127.0.0.1", "", "", false, false},
  };
  for (const Case& c : cases) {
    ServerOptions options;
    options.address = c.address;
    options.tls_certificate = c.cert;
    options.tls_key = c.key;
    options.allow_plain_http = c.plain;
    EXPECT_EQ(CheckedAddress(options).has_value(), c.accepted) << c.address << " " << c.cert << " " << c.key;
  }
}

}  // namespace
}  // namespace zelvo::cloud_server
