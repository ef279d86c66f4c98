// An HTTP transport that answers in-process: each exchange is recorded
// (request and options) and answered by the test's handler, so a client runs
// without a server, a port or a time-out of its own.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "edges/http_transport.hpp"

namespace zelvo::testing {

class FakeHttpTransport final : public edges::HttpTransport {
 public:
  using Handler = std::function<Result<utils::HttpAnswer>(const Context& ctx, const utils::HttpRequest& request,
                                                          const utils::HttpOptions& options)>;

  struct Exchange {
    utils::HttpRequest request;
    utils::HttpOptions options;
    bool streamed = false;
  };

  explicit FakeHttpTransport(Handler handler) : handler_(std::move(handler)) {}

  Result<utils::HttpAnswer> Send(const Context& ctx, const utils::HttpRequest& request,
                                 const utils::HttpOptions& options) const override {
    Record(request, options, false);
    return handler_(ctx, request, options);
  }

  // A 2xx body goes to the sink in pieces of `piece_size`, as a network
  // answer would arrive.
  Result<utils::HttpAnswer> Stream(const Context& ctx, const utils::HttpRequest& request,
                                   const utils::HttpOptions& options,
                                   const utils::HttpBodySink& sink) const override {
    Record(request, options, true);
    auto answer = handler_(ctx, request, options);
    if (!answer || !utils::IsSuccessStatus(answer->status)) return answer;
    for (std::size_t at = 0; at < answer->body.size(); at += piece_size) {
      if (auto taken = sink(std::string_view(answer->body).substr(at, piece_size)); !taken) return Fail(taken.error());
    }
    answer->body.clear();
    return answer;
  }

  std::vector<Exchange> Exchanges() const {
    std::lock_guard lock(mutex_);
    return exchanges_;
  }

  std::size_t piece_size = 7;

 private:
  void Record(const utils::HttpRequest& request, const utils::HttpOptions& options, bool streamed) const {
    std::lock_guard lock(mutex_);
    exchanges_.push_back({request, options, streamed});
  }

  Handler handler_;
  mutable std::mutex mutex_;
  mutable std::vector<Exchange> exchanges_;
};

// The value of one header of the request ("Name: value"), empty when absent.
inline std::string HeaderOf(const utils::HttpRequest& request, const std::string& name) {
  const std::string prefix = name + ": ";
  for (const std::string& header : request.headers) {
    if (header.starts_with(prefix)) return header.substr(prefix.size());
  }
  return "";
}

inline utils::HttpAnswer Answer(long status, std::string body) { return utils::HttpAnswer{status, std::move(body)}; }

}  // namespace zelvo::testing
