#include "studio/caller_check.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace zelvo::studio {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// `text` is `prefix`, optionally followed by ":" and a port number.
bool NameWithOptionalPort(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  std::string_view rest = text.substr(prefix.size());
  return rest.empty() || (rest.front() == ':' && AllDigits(rest.substr(1)));
}

}  // namespace

bool AllowedHost(std::string_view host, int port) {
  const std::string lowered = Lower(host);
  const std::string suffix = ":" + std::to_string(port);
  for (std::string_view name : {"127.0.0.1", "localhost", "[::1]"}) {
    if (lowered == std::string(name) + suffix) return true;
  }
  return false;
}

bool AllowedOrigin(std::string_view origin) {
  // Origins are compared as browsers send them: scheme and host in lower case.
  static constexpr std::array<std::string_view, 3> kAppOrigins = {"tauri://localhost", "http://tauri.localhost",
                                                                 "https://tauri.localhost"};
  if (std::find(kAppOrigins.begin(), kAppOrigins.end(), origin) != kAppOrigins.end()) return true;
  return NameWithOptionalPort(origin, "http://localhost") || NameWithOptionalPort(origin, "http://127.0.0.1");
}

}  // namespace zelvo::studio
