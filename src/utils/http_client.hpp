// The one HTTP client of zelvo, on libcurl (loaded on the first request).
//
// Both the cloud client and the installer's downloads go through here, so
// both get the same guarantees: only http and https, never a redirect from
// https to http, at most kMaxRedirects redirects, a size limit on every
// answer (counted after decompression), time limits, and cancellation by
// the context.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::utils {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;
};

enum class RedirectRule {
  // Any http or https address, never from https down to http.
  kNoDowngrade,
  // Only the scheme, host and port of the request: it carries a password or
  // a token, which must never travel to an address the user did not choose.
  kSameOrigin,
};

inline constexpr int kMaxRedirects = 10;

struct HttpOptions {
  // The whole exchange, connecting included; zero for none.
  std::chrono::milliseconds timeout{0};
  // The exchange ends when nothing arrives for this long (connecting
  // included); zero for none. Suits downloads of unknown length.
  std::chrono::seconds stall_limit{0};
  // A 2xx body larger than this fails the exchange.
  std::size_t max_body_bytes = 0;
  // Kept of any other body; the rest is not read, and that is no failure.
  std::size_t max_error_body_bytes = 0;
  RedirectRule redirects = RedirectRule::kNoDowngrade;
  // The path goes out as written: libcurl would otherwise squash "." and
  // ".." segments (also percent-encoded ones) and reach another resource.
  bool path_as_is = false;
  std::string user_agent;
  // Certificates to trust instead of the system's; empty for the system's.
  // The tests' loopback https server has a certificate of its own.
  std::string trusted_certificates;
};

// Receives a 2xx body piece by piece; an error stops the exchange and is
// what the exchange returns.
using HttpBodySink = std::function<Result<void>(std::string_view piece)>;

struct HttpAnswer {
  long status = 0;
  // A 2xx body (unless it went to a sink), or the kept start of any other.
  std::string body;
};

// Failures that arrive as a broken-off answer (shorter than announced, or
// the connection dropped while reading); callers name them in their terms.
inline const Error ErrHttpCutShort = Sentinel("http-cut-short", "resposta interrompida");

// Sends the request, following redirects by options.redirects, and returns
// the final status with the kept error body; a 2xx body goes to `sink`.
// Any status is an answer; a transport failure (no connection, time or size
// limit, a 2xx body cut short) is an error with a Portuguese reason, a
// cancelled context gives ErrCancelled, and a system without libcurl gets an
// error naming the package to install.
Result<HttpAnswer> StreamHttp(const Context& ctx, const HttpRequest& request, const HttpOptions& options,
                              const HttpBodySink& sink);

// StreamHttp collecting a 2xx body into the answer.
Result<HttpAnswer> SendHttp(const Context& ctx, const HttpRequest& request, const HttpOptions& options);

inline bool IsSuccessStatus(long status) { return status >= 200 && status <= 299; }

}  // namespace zelvo::utils
