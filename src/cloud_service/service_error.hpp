// Errors of the cloud service: the Portuguese text the client shows and the
// HTTP status the route answers with, carried as the error's payload.
#pragma once

#include <string>

#include "utils/error.hpp"

namespace zelvo::cloud_service {

// The HTTP status of a refused request (400, 401, 403, 404, 409, 413, 429,
// 500, 503).
struct ServiceStatus {
  int code = 500;
};

Error ServiceError(int code, std::string message);

template <class... Args>
Error ServiceErrorf(int code, fmt::format_string<Args...> format, Args&&... args) {
  return ServiceError(code, fmt::format(format, std::forward<Args>(args)...));
}

// The status an error should be answered with: its payload's, else 500.
int StatusOf(const Error& error);

// What the client is shown: the service's own message for a refused request;
// for an internal failure (storage, library) a fixed text, so that nothing of
// the database reaches a caller. The whole error belongs in the server log.
std::string PublicMessage(const Error& error);

// The JSON error body the client reads: {"message": "..."}.
std::string ErrorBody(const Error& error);

}  // namespace zelvo::cloud_service
