// Where the bridge may listen. It has no login and can install tools and
// start runs, so only a loopback address is accepted: another machine must
// never reach it, whatever Host header it sends.
#pragma once

#include <string>

#include "http/listen_address.hpp"
#include "utils/error.hpp"

namespace zelvo::studio {

using http::ListenAddress;
using http::URLHost;

// "host:port" ("[v6]:port" for IPv6) where host is localhost, an address of
// 127.0.0.0/8 or ::1; port 0 lets the system choose. Every other host, an
// empty one (every interface) included, is refused with a Portuguese message.
Result<ListenAddress> ParseLoopbackAddress(const std::string& address);

}  // namespace zelvo::studio
