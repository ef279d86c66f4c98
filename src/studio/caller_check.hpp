// Who may talk to the bridge. It listens on loopback for the desktop app,
// yet any web page the user opens can send requests to loopback too,
// including simple requests (a form, a text/plain POST) that no preflight
// announces: the Host header keeps DNS-rebinding pages out, the Origin header
// keeps out every page but the app's own and the development servers the
// user named. Programs that send no Origin (local tools, the app's own
// bodiless requests) are not pages and pass.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "utils/error.hpp"

namespace zelvo::studio {

// "127.0.0.1:<port>", "localhost:<port>", "[::1]:<port>" or the bound
// address with the port (letter case of the name ignored); the port must be
// the bridge's own.
bool AllowedHost(std::string_view host, int port, std::string_view bound_host = "127.0.0.1");

// The desktop app's origins (tauri://localhost, http://tauri.localhost,
// https://tauri.localhost) and the origins the user named, compared exactly.
// "null", every other page, and loopback pages not named are refused.
bool AllowedOrigin(std::string_view origin, const std::vector<std::string>& named = {});

// An origin the user names for the app's development server: http or https,
// a loopback host (localhost, 127.x.x.x, [::1]) and an optional port, no
// path. Returned in the form browsers send (lower case, no trailing "/").
Result<std::string> NamedOrigin(std::string_view origin);

}  // namespace zelvo::studio
