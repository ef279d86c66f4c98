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
  // Every body but a push's.
  static constexpr std::size_t kMaxBodyBytes = 32 * 1024 * 1024;
  // A push's: the client sends every change of a sync in one push, so the
  // first push of a folder is as large as the folder's notes.
  static constexpr std::size_t kDefaultMaxPushBytes = 512 * 1024 * 1024;

  Routes(cloud_service::Service& service, std::function<void(const RouteLog&)> log,
         std::size_t max_push_bytes = kDefaultMaxPushBytes);

  void Answer(const http::Request& request, http::Response& response);

 private:
  struct Reply {
    int status = 200;
    std::string body;
  };
  Result<Reply> Dispatch(const http::Request& request);

  cloud_service::Service& service_;
  std::function<void(const RouteLog&)> log_;
  std::size_t max_push_bytes_;
};

// {"message": "..."} with the status, as the client reads every refusal.
http::Response ErrorAnswer(int status, std::string_view message);

}  // namespace zelvo::cloud_server
