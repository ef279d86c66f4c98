/*
 * Runs a table of addresses through the parser and its accepted IPs through the loopback check,
 * then checks how an IP is written inside a URL.
 */
#include "http/listen_address.hpp"

#include <gtest/gtest.h>

namespace zelvo::http {
namespace {

TEST(ParseListenAddress, IPLiteralsAndLocalhostOnly) {
  struct Case {
    const char* address;
    const char* ip;  // nullptr: refused
    int port;
    bool loopback;
  };
  // Port 0 is accepted, while 65536 and -1 are out of range. An IPv6 literal needs its brackets:
  // "[::1]:5" gives "::1" and 5, but "::1:0" is refused.
  const Case cases[] = {
      {"127.0.0.1:0", "127.0.0.1", 0, true},
      {"LOCALHOST:8080", "127.0.0.1", 8080, true},
      {"[::1]:5", "::1", 5, true},
      {"0.0.0.0:8443", "0.0.0.0", 8443, false},
      {"[::]:80", "::", 80, false},
      {"192.168.1.10:1", "192.168.1.10", 1, false},
      {"exemplo.com:80", nullptr, 0, false},
      {"::1:0", nullptr, 0, false},
      {":80", nullptr, 0, false},
      {"127.0.0.1", nullptr, 0, false},
      {"127.0.0.1:65536", nullptr, 0, false},
      {"127.0.0.1:-1", nullptr, 0, false},
  };
  for (const Case& c : cases) {
    auto parsed = ParseListenAddress(c.address);
    // A refused row ends here, as there is no parsed value to compare.
    if (c.ip == nullptr) {
      EXPECT_FALSE(parsed.has_value()) << c.address;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.address << ": " << parsed.error().message();
    EXPECT_EQ(parsed->ip, c.ip);
    EXPECT_EQ(parsed->port, c.port);
    EXPECT_EQ(IsLoopbackIP(parsed->ip), c.loopback) << c.address;
  }
  EXPECT_EQ(URLHost("::1"), "[::1]");
  EXPECT_EQ(URLHost("10.0.0.1"), "10.0.0.1");
}

}  // namespace
}  // namespace zelvo::http
