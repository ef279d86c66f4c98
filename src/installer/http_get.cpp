/*
 * Both public calls go through one helper that sets the request options and passes body pieces to
 * a sink; they differ in the size cap and in where the pieces go. One streams to the caller's
 * sink, the other appends to a string.
 */
#include "installer/http_get.hpp"

namespace zelvo::installer {
namespace {

utils::HttpOptions GetOptions(std::size_t max_body_bytes) {
  return utils::HttpOptions{
      .stall_limit = kStallLimit,
      .max_body_bytes = max_body_bytes,
      .redirects = utils::RedirectRule::kNoDowngrade,
      .user_agent = kUserAgent,
  };
}

Result<long> Get(const ContextPtr& context, const std::string& url, std::size_t max_body_bytes,
                 const BodySink& sink) {
  // A null context becomes the background one, since the pointer is dereferenced below.
  const ContextPtr ctx = context ? context : Context::Background();
  auto answer = utils::StreamHttp(*ctx, utils::HttpRequest{.url = url}, GetOptions(max_body_bytes), sink);
  if (!answer) {
    if (Is(answer.error(), utils::ErrHttpCutShort)) return Fail(Wrap(answer.error(), "download incompleto: %w"));
    return Fail(answer.error());
  }
  return answer->status;
}

}  // namespace

Result<long> HttpGetStream(const ContextPtr& context, const std::string& url, const BodySink& sink) {
  return Get(context, url, kMaxDownloadBytes, sink);
}

Result<HttpText> HttpGet(const ContextPtr& context, const std::string& url) {
  HttpText answer;
  // On an error the macro returns at once, so text collected so far is dropped with the local
  // answer.
  answer.status = ZELVO_TRY(Get(context, url, kMaxTextBodyBytes, [&answer](std::string_view piece) -> Result<void> {
    answer.body.append(piece);
    return {};
  }));
  return answer;
}

}  // namespace zelvo::installer
