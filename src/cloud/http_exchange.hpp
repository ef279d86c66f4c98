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
