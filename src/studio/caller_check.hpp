// Who may talk to the bridge. It listens on loopback for the desktop app,
// yet any web page the user opens can send requests to loopback too: the
// Host header keeps DNS-rebinding pages out, the Origin header keeps out
// pages of every origin but the app's own and local development servers.
#pragma once

#include <string_view>

namespace zelvo::studio {

// "127.0.0.1:<port>", "localhost:<port>" or "[::1]:<port>" (letter case of
// the name ignored); the port must be the bridge's own.
bool AllowedHost(std::string_view host, int port);

// The desktop app's origins (tauri://localhost, http://tauri.localhost,
// https://tauri.localhost) and loopback web origins
// (http://localhost[:port], http://127.0.0.1[:port]). "null" and every other
// origin are refused.
bool AllowedOrigin(std::string_view origin);

}  // namespace zelvo::studio
