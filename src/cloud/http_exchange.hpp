// One HTTP request over libcurl with a total time-out and cancellation.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::cloud {

struct HTTPRequest {
  std::string method;
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;
};

// A successful answer's body is refused beyond this size (after
// decompression): no answer of the service comes near it.
inline constexpr std::size_t kMaxAnswerBodyBytes = 64u << 20;

struct HTTPAnswer {
  int status = 0;
  // The whole body of a 2xx answer; at most `error_body_limit` bytes of any
  // other, which is read as far as it goes (a connection cut while reading
  // it is not an error).
  std::string body;
};

// A transport failure (no connection, time-out, cancellation, a 2xx body cut
// short) is an error naming the request; any status is an answer. Without
// libcurl on the system the error says which package to install.
Result<HTTPAnswer> SendHTTP(const Context& ctx, const HTTPRequest& request, std::chrono::milliseconds timeout,
                            std::size_t error_body_limit);

}  // namespace zelvo::cloud
