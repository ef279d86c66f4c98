/*
 * Forwards both kinds of exchange unchanged to the HTTP client functions, through one adapter
 * object that callers share.
 */
#include "edges/http_transport.hpp"

namespace zelvo::edges {
namespace {

class LibcurlTransport final : public HttpTransport {
 public:
  Result<utils::HttpAnswer> Send(const Context& ctx, const utils::HttpRequest& request,
                                 const utils::HttpOptions& options) const override {
    return utils::SendHttp(ctx, request, options);
  }
  Result<utils::HttpAnswer> Stream(const Context& ctx, const utils::HttpRequest& request,
                                   const utils::HttpOptions& options,
                                   const utils::HttpBodySink& sink) const override {
    return utils::StreamHttp(ctx, request, options, sink);
  }
};

}  // namespace

HttpTransportPtr CurlTransport() {
  // Built on the first call, which the language makes safe across threads. The object has no
  // fields, so sharing it needs no lock.
  static const HttpTransportPtr transport = std::make_shared<LibcurlTransport>();
  return transport;
}

}  // namespace zelvo::edges
