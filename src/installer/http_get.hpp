// HTTP GET for the installer, on utils::StreamHttp: the fixed user agent,
// redirects followed (never from https down to http), no overall time-out
// but a stall limit, and cancellation by the context.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "utils/context.hpp"
#include "utils/error.hpp"
#include "utils/http_client.hpp"

namespace zelvo::installer {

inline constexpr const char* kUserAgent = "ZelvoRuvek/1.0";

// A transfer that receives nothing for this long (connecting included) ends
// with an error.
inline constexpr std::chrono::seconds kStallLimit{60};

// The most HttpGet collects (a release document); larger bodies fail.
inline constexpr std::size_t kMaxTextBodyBytes = 16u << 20;

// The most a download may bring: far above any tool the installer fetches,
// low enough that a runaway answer cannot fill the disk.
inline constexpr std::size_t kMaxDownloadBytes = std::size_t{2} << 30;

using BodySink = utils::HttpBodySink;
using utils::IsSuccessStatus;

// Sends the request and returns the final status code. The body reaches
// `sink` only when that status is in 200..299; other bodies are discarded.
// A transfer that breaks off, including a body shorter than announced, is an
// error with a Portuguese text, and so is a system without libcurl; a
// cancelled context gives utils::ErrCancelled.
Result<long> HttpGetStream(const ContextPtr& context, const std::string& url, const BodySink& sink);

struct HttpText {
  long status = 0;
  std::string body;  // empty unless Status is in 200..299
};

// HttpGetStream collecting the body.
Result<HttpText> HttpGet(const ContextPtr& context, const std::string& url);

}  // namespace zelvo::installer
