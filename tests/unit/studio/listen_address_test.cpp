/*
 * Checks how ParseLoopbackAddress turns a host and port text into an IP and a port, accepting
 * loopback hosts alone. Accepted addresses are compared by value and refused ones by their
 * message, which tells a malformed address from a well-formed one that is not loopback.
 */
#include "studio/listen_address.hpp"

#include <gtest/gtest.h>

namespace zelvo::studio {
namespace {

TEST(ParseLoopbackAddress, LoopbackOnly) {
  struct Case {
    const char* address;
    const char* ip;  // nullptr: refused
    int port;
  };
  const Case cases[] = {
      {"127.0.0.1:0", "127.0.0.1", 0},
      {"localhost:0", "127.0.0.1", 0},
      {"LOCALHOST:8080", "127.0.0.1", 8080},
      {"127.1.2.3:5", "127.1.2.3", 5},
      {"[::1]:0", "::1", 0},
      {"0.0.0.0:0", nullptr, 0},
      {":0", nullptr, 0},
      {"[::]:0", nullptr, 0},
      {"192.168.1.10:0", nullptr, 0},
      {"10.0.0.1:80", nullptr, 0},
      {"example.com:0", nullptr, 0},
      {"::1:0", nullptr, 0},
      {"127.0.0.1", nullptr, 0},
      {"127.0.0.1:x", nullptr, 0},
      {"127.0.0.1:65536", nullptr, 0},
      {"127.0.0.1:-1", nullptr, 0},
  };
  for (const Case& c : cases) {
    auto parsed = ParseLoopbackAddress(c.address);
    // A refused case has no value to inspect, so the loop moves on before the fields are read.
    if (c.ip == nullptr) {
      EXPECT_FALSE(parsed.has_value()) << c.address;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.address << ": " << parsed.error().message();
    EXPECT_EQ(parsed->ip, c.ip) << c.address;
    EXPECT_EQ(parsed->port, c.port) << c.address;
  }
}

TEST(ParseLoopbackAddress, EveryInterfaceIsRefusedInPortuguese) {
  auto parsed = ParseLoopbackAddress("0.0.0.0:0");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_NE(parsed.error().message().find("só escuta em loopback"), std::string::npos) << parsed.error().message();
}

// The form is judged before the host. An empty host as in :0 is well formed and gets the loopback
// message, whereas [::1]:65536 names a loopback host but is reported as invalid because of its
// port.
TEST(ParseLoopbackAddress, EachRefusalSaysWhyInTheBridgesWords) {
  const std::string not_loopback =
      "o bridge do Zelvo Studio não tem login e só escuta em loopback (127.0.0.1, [::1] ou localhost): ";
  struct Case {
    const char* address;
    std::string message;
  };
  const Case cases[] = {
      {"0.0.0.0:0", not_loopback + "0.0.0.0:0 não é aceito"},
      {":0", not_loopback + ":0 não é aceito"},
      {"[::]:0", not_loopback + "[::]:0 não é aceito"},
      {"example.com:0", not_loopback + "example.com:0 não é aceito"},
      {"192.168.1.10:80", not_loopback + "192.168.1.10:80 não é aceito"},
      {"::1:0", "endereço inválido: ::1:0"},
      {"127.0.0.1", "endereço inválido: 127.0.0.1"},
      {"127.0.0.1:x", "endereço inválido: 127.0.0.1:x"},
      {"[::1]:65536", "endereço inválido: [::1]:65536"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseLoopbackAddress(c.address);
    ASSERT_FALSE(parsed.has_value()) << c.address;
    EXPECT_EQ(parsed.error().message(), c.message);
  }
}

}  // namespace
}  // namespace zelvo::studio
