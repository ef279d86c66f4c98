/*
 * Checks the rules by which the bridge decides who may call it and which paths it accepts.
 * NamedOrigin turns an origin given by hand into the form browsers send, and AllowedOrigin
 * compares a request's origin with the app's own origins and such a named list. AllowedHost checks
 * the Host header against the bridge's port. The last two tests cover path containment and the
 * decoding of a single path segment.
 */
#include "studio/caller_check.hpp"

#include <gtest/gtest.h>

#include "cloud/path_escape.hpp"
#include "studio/open_path.hpp"

namespace zelvo::studio {
namespace {

// The match covers the whole text: another scheme, port or letter case is enough to refuse, and so
// is a longer host that merely starts with an allowed one.
TEST(AllowedOrigin, AppOriginsAndOnlyTheNamedLoopbackPages) {
  const std::vector<std::string> named = {"http://localhost:1420"};
  for (const char* origin : {"tauri://localhost", "http://tauri.localhost", "https://tauri.localhost",
                             "http://localhost:1420"}) {
    EXPECT_TRUE(AllowedOrigin(origin, named)) << origin;
  }
  // Any local development server could otherwise drive the bridge.
  for (const char* origin : {"http://localhost", "http://localhost:8000", "http://localhost:5173",
                             "http://127.0.0.1:1420", "http://localhost:14200", "null", "",
                             "http://localhost.evil.example", "https://localhost:1420", "tauri://localhost.evil",
                             "http://tauri.localhost:1", "HTTP://LOCALHOST:1420"}) {
    EXPECT_FALSE(AllowedOrigin(origin, named)) << origin;
  }
  // With no list given, even the loopback page accepted above is refused.
  EXPECT_FALSE(AllowedOrigin("http://localhost:1420"));
}

// Letter case and a final slash are normalised, since the result is later compared exactly. A
// path, a port outside 1 to 65535 or a host that is not loopback is refused.
TEST(NamedOrigin, LoopbackWebOriginsInTheFormBrowsersSend) {
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"http://localhost:1420", "http://localhost:1420"},
      {"HTTP://LocalHost:1420/", "http://localhost:1420"},
      {"http://127.0.0.1", "http://127.0.0.1"},
      {"https://127.0.0.2:8443", "https://127.0.0.2:8443"},
      {"http://[::1]:3000", "http://[::1]:3000"},
  };
  for (const auto& [given, expected] : accepted) EXPECT_EQ(NamedOrigin(given).value_or("?"), expected) << given;
  for (const char* refused : {"http://evil.example", "http://192.168.0.10:1420", "http://0.0.0.0:1420",
                              "localhost:1420", "ftp://localhost", "http://localhost:0", "http://localhost:99999",
                              "http://localhost:1420/app", "http://localhost.evil.example", "null", ""}) {
    EXPECT_FALSE(NamedOrigin(refused).has_value()) << refused;
  }
}

TEST(AllowedHost, LoopbackNamesWithTheBridgePort) {
  for (const char* host : {"127.0.0.1:8080", "localhost:8080", "LocalHost:8080", "[::1]:8080"}) {
    EXPECT_TRUE(AllowedHost(host, 8080)) << host;
  }
  for (const char* host : {"127.0.0.1", "localhost", "127.0.0.1:8081", "evil.example:8080", "", "127.0.0.1:8080 ",
                           "localhost.:8080", "0.0.0.0:8080", "127.0.0.2:8080"}) {
    EXPECT_FALSE(AllowedHost(host, 8080)) << host;
  }
  // The address the bridge printed is accepted too.
  EXPECT_TRUE(AllowedHost("127.0.0.2:8080", 8080, "127.0.0.2"));
}

// Containment goes by whole path components after folding parent steps. So /vault is not below /v
// despite the shared prefix, ..a is an ordinary name, and /v/../w is really /w.
TEST(IsWithin, LexicalContainment) {
  EXPECT_TRUE(IsInside("/v", "/v"));
  EXPECT_TRUE(IsInside("/v", "/v/a/../b"));
  EXPECT_TRUE(IsInside("/v", "/v/..a"));
  EXPECT_FALSE(IsInside("/v", "/"));
  EXPECT_FALSE(IsInside("/v", "/vault"));
  EXPECT_FALSE(IsInside("/v", "/v/../w"));
}

// The result is not decoded again: %25zz yields %zz, which would be a broken escape on a second
// pass. A plus sign stays a plus sign, as this is a path and not a form.
TEST(UnescapePathSegment, DecodesOnceAndRefusesBrokenEscapes) {
  EXPECT_EQ(cloud::UnescapePathSegment("a%2Fb"), "a/b");
  EXPECT_EQ(cloud::UnescapePathSegment("%25zz"), "%zz");
  EXPECT_EQ(cloud::UnescapePathSegment("a+b"), "a+b");
  EXPECT_EQ(cloud::UnescapePathSegment("%c3%a9"), "\xc3\xa9");
  for (const char* broken : {"%", "%2", "%zz", "a%g0"}) {
    EXPECT_EQ(cloud::UnescapePathSegment(broken), std::nullopt) << broken;
  }
}

}  // namespace
}  // namespace zelvo::studio
