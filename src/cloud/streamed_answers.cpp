// Answers streamed to the caller instead of kept in memory.
#include <algorithm>

#include "cloud/client.hpp"
#include "cloud/path_escape.hpp"
#include "cloud/text.hpp"

namespace zelvo::cloud {

// Sends one request and passes the body on to sink in pieces. An unsuccessful status is turned
// into an API error built from the body kept in the answer. There is no retry at this level;
// StreamAuthed adds it.
Result<void> Client::StreamOnce(const Context& ctx, std::string_view method, std::string_view path,
                                std::string_view access_token, const utils::HttpBodySink& sink,
                                std::size_t max_body_bytes) const {
  utils::HttpRequest request;
  request.method = std::string(method);
  request.url = base_url_ + std::string(path);
  request.headers.push_back("Accept: application/json");
  // A CR or LF in the token would break the header line apart, so it is refused before anything is
  // sent. A blank token is no error: the request then goes out without an Authorization header.
  if (!IsHeaderSafe(access_token)) return Fail("token de acesso do Zelvo Cloud inválido: contém caracteres de controle");
  if (!IsBlank(access_token)) request.headers.push_back("Authorization: Bearer " + std::string(access_token));

  // The cast drops fractions of a second: 1500 ms becomes 1 s, and 400 ms becomes 0 s, which the
  // max below raises to 1 s.
  const auto pause = std::chrono::duration_cast<std::chrono::seconds>(timeout_);
  const utils::HttpOptions options{
      .stall_limit = std::max(pause, std::chrono::seconds(1)),
      .max_body_bytes = max_body_bytes,
      .max_error_body_bytes = kMaxErrorBodyBytes,
      .redirects = utils::RedirectRule::kSameOrigin,
  };
  // The cap holds whatever transport carried the answer.
  std::size_t received = 0;
  // Counting comes before forwarding, so the piece that crosses the cap never reaches sink, while
  // a body of exactly max_body_bytes passes. Earlier pieces have been delivered by then, so a
  // caller must be ready to discard a partial body.
  const utils::HttpBodySink capped = [&](std::string_view piece) -> Result<void> {
    received += piece.size();
    if (received > max_body_bytes) return Fail(Errorf("resposta maior que o limite de {} MiB", max_body_bytes >> 20));
    return sink(piece);
  };
  auto sent = transport_->Stream(ctx, request, options, capped);
  if (!sent) return Fail(Wrap(sent.error(), fmt::format("falha na requisição {} {}: %w", method, request.url)));
  if (!utils::IsSuccessStatus(sent->status)) {
    if (sent->body.size() > kMaxErrorBodyBytes) sent->body.resize(kMaxErrorBodyBytes);
    return Fail(ParseAPIError(static_cast<int>(sent->status), sent->body).ToError());
  }
  return {};
}

Result<void> Client::StreamAuthed(const Context& ctx, std::string_view method, std::string_view path,
                                  Session& session, const utils::HttpBodySink& sink,
                                  std::size_t max_body_bytes) const {
  auto first = StreamOnce(ctx, method, path, session.access_token, sink, max_body_bytes);
  if (first || !ShouldRefresh(first.error(), session)) return first;
  // The caller's session is replaced before the second attempt, so the new tokens are kept even if
  // that attempt fails. If Refresh fails, its error is returned and the session stays as it was.
  // The second result is final.
  session = ZELVO_TRY(Refresh(ctx, session.refresh_token));
  return StreamOnce(ctx, method, path, session.access_token, sink, max_body_bytes);
}

Result<void> Client::StreamWorkspacePull(const Context& ctx, Session& session, std::string_view workspace_id,
                                         long long since_revision, const utils::HttpBodySink& sink,
                                         std::size_t max_body_bytes) const {
  // Workspace w1 with since_revision 42 gives /workspaces/w1/sync/pull?sinceRevision=42, to which
  // StreamOnce prepends base_url_.
  const std::string path = "/workspaces/" + EscapePathSegment(workspace_id) +
                           "/sync/pull?sinceRevision=" + EscapeQueryValue(std::to_string(since_revision));
  return StreamAuthed(ctx, "GET", path, session, sink, max_body_bytes);
}

}  // namespace zelvo::cloud
