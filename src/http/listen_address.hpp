// The address a server listens on, as given on a command line.
#pragma once

#include <string>

#include "utils/error.hpp"

namespace zelvo::http {

struct ListenAddress {
  std::string ip;  // an IP literal: "localhost" is taken as 127.0.0.1
  int port = 0;
};

// "host:port" ("[v6]:port" for IPv6) taken apart: the host without its
// brackets, "localhost" as 127.0.0.1, any other host as written, to be
// checked by the caller. Refused with a Portuguese message without a port
// in 0..65535 or with an IPv6 literal outside brackets.
Result<ListenAddress> SplitListenAddress(const std::string& address);

// "host:port" ("[v6]:port" for IPv6) where host is an IP literal or
// localhost; port 0 lets the system choose. Anything else (a name to
// resolve, a missing port) is refused with a Portuguese message.
Result<ListenAddress> ParseListenAddress(const std::string& address);

// 127.0.0.0/8 or ::1.
bool IsLoopbackIP(const std::string& ip);

// The host as it goes into a URL: IPv6 literals in brackets.
std::string URLHost(const std::string& ip);

}  // namespace zelvo::http
