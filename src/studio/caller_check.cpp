/*
 * Decides from the Host and Origin headers whether a request may be served. AllowedHost and
 * AllowedOrigin compare whole strings and parse nothing, so an origin given by the user has to go
 * through NamedOrigin first, which checks it and returns the spelling that the exact comparison
 * needs.
 */
#include "studio/caller_check.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>

#include "studio/listen_address.hpp"

namespace zelvo::studio {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool ValidPort(std::string_view text) {
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The number must fill the whole text, so "1420/app" is refused, and the length cap refuses
  // padded forms such as "000080". front() is reached only after the empty test.
  return !text.empty() && text.size() <= 5 && error == std::errc() && end == text.data() + text.size() &&
         port > 0 && port <= 65535 && std::isdigit(static_cast<unsigned char>(text.front()));
}

bool LoopbackHostName(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  // A bare "::1" stops here; IPv6 is accepted only as "[::1]" above. Without this test, appending
  // ":0" to a host that has its own colon would be ambiguous.
  if (host.find(':') != std::string::npos) return false;
  auto parsed = ParseLoopbackAddress(host + ":0");
  return parsed.has_value() && parsed->ip == host;
}

}  // namespace

bool AllowedHost(std::string_view host, int port, std::string_view bound_host) {
  const std::string lowered = Lower(host);
  // The port is part of the comparison: for port 8080, "localhost:8080" matches, while "localhost"
  // alone does not.
  const std::string suffix = ":" + std::to_string(port);
  const std::string bound = URLHost(std::string(bound_host));
  for (const std::string& name : {std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]"), bound}) {
    if (lowered == name + suffix) return true;
  }
  return false;
}

bool AllowedOrigin(std::string_view origin, const std::vector<std::string>& named) {
  static constexpr std::array<std::string_view, 3> kAppOrigins = {"tauri://localhost", "http://tauri.localhost",
                                                                 "https://tauri.localhost"};
  if (std::find(kAppOrigins.begin(), kAppOrigins.end(), origin) != kAppOrigins.end()) return true;
  return std::find(named.begin(), named.end(), origin) != named.end();
}

Result<std::string> NamedOrigin(std::string_view origin) {
  auto refused = [&] {
    return Fail(Errorf("--allow-origin aceita só origens de loopback, como http://localhost:1420: {}", origin));
  };
  std::string lowered = Lower(origin);
  if (lowered.ends_with('/')) lowered.pop_back();
  std::string_view rest = lowered;
  std::string scheme;
  for (std::string_view prefix : {"http://", "https://"}) {
    if (rest.starts_with(prefix)) {
      scheme = std::string(prefix);
      rest.remove_prefix(prefix.size());
    }
  }
  if (scheme.empty()) return refused();
  std::string host(rest);
  const auto bracket = host.rfind(']');
  const auto colon = host.rfind(':');
  // A colon inside the brackets belongs to the address. In "[::1]:1420" the last colon comes after
  // the bracket and starts the port; in "[::1]" it comes before, so the whole text is the host.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    if (!ValidPort(std::string_view(host).substr(colon + 1))) return refused();
    host = host.substr(0, colon);
  }
  if (!LoopbackHostName(host)) return refused();
  return lowered;
}

}  // namespace zelvo::studio
