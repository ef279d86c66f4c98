// One HTTP exchange, behind an interface: the cloud client sends through
// it, the real one is the libcurl client of utils/http_client (libcurl is
// loaded on the first request, never at start-up), and a test answers
// in-process.
#pragma once

#include <memory>

#include "utils/context.hpp"
#include "utils/error.hpp"
#include "utils/http_client.hpp"

namespace zelvo::edges {

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // utils::SendHttp: a 2xx body collected into the answer.
  virtual Result<utils::HttpAnswer> Send(const Context& ctx, const utils::HttpRequest& request,
                                         const utils::HttpOptions& options) const = 0;
  // utils::StreamHttp: a 2xx body handed to `sink` as it arrives.
  virtual Result<utils::HttpAnswer> Stream(const Context& ctx, const utils::HttpRequest& request,
                                           const utils::HttpOptions& options,
                                           const utils::HttpBodySink& sink) const = 0;
};

using HttpTransportPtr = std::shared_ptr<const HttpTransport>;

// The libcurl exchange.
HttpTransportPtr CurlTransport();

}  // namespace zelvo::edges
