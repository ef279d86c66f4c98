// The HTTP face of the cloud service: every route of the API under /api/v1,
// each parsing its request, calling one operation of the Service and
// encoding its answer, with the paths, methods, member names and statuses
// the zelvo client (src/cloud) expects.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "cloud_service/service.hpp"
#include "http/http_exchange.hpp"

namespace zelvo::cloud_server {

// Each request's outcome, for the server log: never a body, a token or a
// password; the whole error when the request failed.
struct RouteLog {
  const http::Request& request;
  int status = 200;
  const Error* error = nullptr;
};

class Routes {
 public:
  static constexpr std::size_t kMaxBodyBytes = 32 * 1024 * 1024;

  Routes(cloud_service::Service& service, std::function<void(const RouteLog&)> log);

  void Answer(const http::Request& request, http::Response& response);

 private:
  struct Reply {
    int status = 200;
    std::string body;
  };
  Result<Reply> Dispatch(const http::Request& request);

  cloud_service::Service& service_;
  std::function<void(const RouteLog&)> log_;
};

// {"message": "..."} with the status, as the client reads every refusal.
http::Response ErrorAnswer(int status, std::string_view message);

}  // namespace zelvo::cloud_server
