// HTTP GET for the installer, on libcurl: the fixed user agent, redirects
// followed, only http and https (a release document cannot point a download
// at a local file), no overall time-out but a stall limit, and cancellation
// by the context.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::installer {

inline constexpr const char* kUserAgent = "ZelvoRuvek/1.0";

// A transfer that receives nothing for this long (connecting included) ends
// with an error.
inline constexpr std::chrono::seconds kStallLimit{60};

// The most HttpGet collects (a release document); larger bodies fail.
inline constexpr std::size_t kMaxTextBodyBytes = 16u << 20;

// Receives the body piece by piece; an error stops the transfer and is
// returned by HttpGetStream.
using BodySink = std::function<Result<void>(std::string_view piece)>;

// Sends the request and returns the final status code. The body reaches
// `sink` only when that status is in 200..299; other bodies are discarded.
// A transfer that breaks off, including a body shorter than announced, is an
// error with a Portuguese text, and so is a system without libcurl; a
// cancelled context gives utils::ErrCancelled.
Result<long> HttpGetStream(const ContextPtr& context, const std::string& url, const BodySink& sink);

struct HttpText {
  long Status = 0;
  std::string Body;  // empty unless Status is in 200..299
};

// HttpGetStream collecting the body.
Result<HttpText> HttpGet(const ContextPtr& context, const std::string& url);

inline bool IsSuccessStatus(long status) { return status >= 200 && status <= 299; }

}  // namespace zelvo::installer
