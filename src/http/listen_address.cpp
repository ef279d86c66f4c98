/*
 * Turns a "host:port" text into an IP and a port number, and classifies or formats IP strings.
 * ParseListenAddress has SplitListenAddress cut the text apart, then accepts the host only if
 * inet_pton reads it as IPv4 or IPv6, so no name is ever looked up. The functions share no state.
 */
#include "http/listen_address.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace zelvo::http {
namespace {

bool IsIPLiteral(const std::string& ip) {
  in_addr v4{};
  in6_addr v6{};
  return ::inet_pton(AF_INET, ip.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, ip.c_str(), &v6) == 1;
}

}  // namespace

bool IsLoopbackIP(const std::string& ip) {
  in_addr v4{};
  if (::inet_pton(AF_INET, ip.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, ip.c_str(), &v6) != 1) return false;
  static constexpr std::array<unsigned char, 16> kLoopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return std::equal(kLoopback.begin(), kLoopback.end(), v6.s6_addr);
}

Result<ListenAddress> SplitListenAddress(const std::string& address) {
  // The last colon, since an IPv6 host has its own: "[::1]:80" splits into "[::1]" and "80".
  const auto colon = address.rfind(':');
  if (colon == std::string::npos) return Fail(Errorf("endereço inválido: {}", address));
  std::string host = address.substr(0, colon);
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  ListenAddress parsed;
  const std::string port = address.substr(colon + 1);
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), parsed.port);
  // from_chars stops at the first non-digit, so the end check refuses "80x"; it accepts a minus
  // sign, hence the test below zero.
  if (port.empty() || error != std::errc() || end != port.data() + port.size() || parsed.port < 0 ||
      parsed.port > 65535) {
    return Fail(Errorf("endereço inválido: {}", address));
  }
  std::string lowered = host;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lowered == "localhost") {
    parsed.ip = "127.0.0.1";
    return parsed;
  }
  // An IPv6 literal goes in brackets, so "::1:0" is not read as "::1" port 0.
  if (host.find(':') != std::string::npos && !bracketed) return Fail(Errorf("endereço inválido: {}", address));
  // The host may be empty here, as in ":8080"; ParseListenAddress then refuses it.
  parsed.ip = host;
  return parsed;
}

Result<ListenAddress> ParseListenAddress(const std::string& address) {
  const ListenAddress parsed = ZELVO_TRY(SplitListenAddress(address));
  if (!IsIPLiteral(parsed.ip)) return Fail(Errorf("endereço inválido: {} (use um endereço IP ou localhost)", address));
  return parsed;
}

std::string URLHost(const std::string& ip) { return ip.find(':') != std::string::npos ? "[" + ip + "]" : ip; }

}  // namespace zelvo::http
