#include "studio/caller_check.hpp"

#include <gtest/gtest.h>

#include "cloud/path_escape.hpp"
#include "studio/open_path.hpp"

namespace zelvo::studio {
namespace {

TEST(AllowedOrigin, AppAndLoopbackOriginsOnly) {
  for (const char* origin : {"tauri://localhost", "http://tauri.localhost", "https://tauri.localhost",
                             "http://localhost", "http://localhost:5173", "http://127.0.0.1:1420"}) {
    EXPECT_TRUE(AllowedOrigin(origin)) << origin;
  }
  for (const char* origin : {"null", "", "http://localhost.evil.example", "http://localhost:", "http://localhost:80x",
                             "http://127.0.0.1.evil.example", "https://localhost:5173", "http://127.0.0.2:80",
                             "tauri://localhost.evil", "http://tauri.localhost:1", "HTTP://LOCALHOST:1",
                             "http://localhost:123456"}) {
    EXPECT_FALSE(AllowedOrigin(origin)) << origin;
  }
}

TEST(AllowedHost, LoopbackNamesWithTheBridgePort) {
  for (const char* host : {"127.0.0.1:8080", "localhost:8080", "LocalHost:8080", "[::1]:8080"}) {
    EXPECT_TRUE(AllowedHost(host, 8080)) << host;
  }
  for (const char* host : {"127.0.0.1", "localhost", "127.0.0.1:8081", "evil.example:8080", "", "127.0.0.1:8080 ",
                           "localhost.:8080", "0.0.0.0:8080"}) {
    EXPECT_FALSE(AllowedHost(host, 8080)) << host;
  }
}

TEST(IsWithin, LexicalContainment) {
  EXPECT_TRUE(isWithin("/v", "/v"));
  EXPECT_TRUE(isWithin("/v", "/v/a/../b"));
  EXPECT_TRUE(isWithin("/v", "/v/..a"));
  EXPECT_FALSE(isWithin("/v", "/"));
  EXPECT_FALSE(isWithin("/v", "/vault"));
  EXPECT_FALSE(isWithin("/v", "/v/../w"));
}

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
