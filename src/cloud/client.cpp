/*
 * Carries out single requests to the service and gives back the body or an error with the secrets
 * removed. Exchange builds the headers, sends through the transport, bounds the body and turns a
 * status outside 2xx into an APIError; both forms of DoJSON go through it. ShouldRefresh and
 * HideTokens serve the callers that repeat a request after a 401. Calls leave the client itself
 * unchanged: new tokens go into the caller's Session.
 */
#include "cloud/client.hpp"

#include "cloud/base_url.hpp"
#include "cloud/hidden_secrets.hpp"
#include "cloud/record_fields.hpp"
#include "cloud/text.hpp"
#include "utils/http_client.hpp"

namespace zelvo::cloud {

Client::Client(std::string_view base_url, std::chrono::milliseconds timeout)
    : Client(base_url, edges::CurlTransport(), timeout) {}

// A null clock is replaced by the system's, because SessionFromAuth uses clock_ without checking
// it.
Client::Client(std::string_view base_url, edges::HttpTransportPtr transport, std::chrono::milliseconds timeout,
               edges::ClockPtr clock)
    : base_url_(NormalizeBaseURL(base_url, edges::Environment())),
      transport_(std::move(transport)),
      timeout_(timeout),
      clock_(clock ? std::move(clock) : edges::SystemClock()) {}

Client NewClient(const Access& access, std::string_view base_url, std::chrono::milliseconds timeout) {
  return Client(NormalizeBaseURL(base_url, access.environment), access.transport, timeout, access.clock);
}

namespace {

std::string AnswerTooLargeText(std::size_t max_body_bytes) {
  return fmt::format("resposta maior que o limite de {} MiB", max_body_bytes >> 20);
}

// A text member of the request body that must never come back in an error.
std::string_view SecretOf(const Body& body, const char* key) {
  if (!body || !body->is_object()) return {};
  auto member = body->find(key);
  if (member == body->end() || !member->is_string()) return {};
  // A view into the request body, not a copy: it is valid only as long as `body` is.
  return member->get_ref<const std::string&>();
}

}  // namespace

Result<std::string> Client::Exchange(const Context& ctx, std::string_view method, std::string_view path,
                                     std::string_view access_token, const Body& body,
                                     std::size_t max_body_bytes) const {
  utils::HttpRequest request;
  request.method = std::string(method);
  request.url = base_url_ + std::string(path);
  if (body) {
    request.body = utils::DumpJSON(*body);
    request.headers.push_back("Content-Type: application/json");
  }
  request.headers.push_back("Accept: application/json");
  // A session passed in need not come from Authenticate, so the token is checked again before it
  // becomes part of a header line. The error does not quote it.
  if (!IsHeaderSafe(access_token)) return Fail("token de acesso do Zelvo Cloud inválido: contém caracteres de controle");
  // Login, registration, refresh and logout pass an empty token and so send no Authorization
  // header.
  if (!IsBlank(access_token)) request.headers.push_back("Authorization: Bearer " + std::string(access_token));

  const utils::HttpOptions options{
      .timeout = timeout_,
      .max_body_bytes = max_body_bytes,
      .max_error_body_bytes = kMaxErrorBodyBytes,
      .redirects = utils::RedirectRule::kSameOrigin,
      .path_as_is = true,
  };
  auto sent = transport_->Send(ctx, request, options);
  // fmt replaces only the braces, so "%w" reaches Wrap unchanged.
  if (!sent) return Fail(Wrap(sent.error(), fmt::format("falha na requisição {} {}: %w", method, request.url)));
  utils::HttpAnswer& answer = *sent;
  // The cap holds whatever transport carried the answer.
  if (utils::IsSuccessStatus(answer.status) && answer.body.size() > max_body_bytes) {
    return Fail(Errorf("falha na requisição {} {}: {}", method, request.url, AnswerTooLargeText(max_body_bytes)));
  }
  if (!utils::IsSuccessStatus(answer.status)) {
    if (answer.body.size() > kMaxErrorBodyBytes) answer.body.resize(kMaxErrorBodyBytes);
    const Error refused = ParseAPIError(static_cast<int>(answer.status), answer.body).ToError();
    // The service may quote the request in its message, so every secret that was sent is taken
    // out: the access token and, where the body has them, the refresh token and password.
    return Fail(HideSecrets(refused, {access_token, SecretOf(body, "refreshToken"), SecretOf(body, "password")}));
  }
  return std::move(answer.body);
}

Result<void> Client::DoJSON(const Context& ctx, std::string_view method, std::string_view path,
                            std::string_view access_token, const Body& body) const {
  // The body is still received under the default 64 MiB cap and then dropped, so here an empty one
  // is no error.
  ZELVO_TRY(Exchange(ctx, method, path, access_token, body));
  return {};
}

Error Client::HideTokens(const Error& error, const Session& before, const Session& after) {
  // After a refresh an error may mention either pair of tokens, so both are hidden; before one,
  // the two sessions hold the same pair.
  return HideSecrets(error, {before.access_token, before.refresh_token, after.access_token, after.refresh_token});
}

bool Client::ShouldRefresh(const Error& error, const Session& session) {
  // A time-out or lost connection has status 0 and a 403 keeps its own, so neither spends the
  // refresh token.
  return StatusOf(error) == 401 && !IsBlank(session.refresh_token);
}

void DecodeValue(const utils::Json& value, AuthResponse& answer) {
  static constexpr auto kFields = std::tuple{
      Always("accessToken", &AuthResponse::access_token),
      Always("refreshToken", &AuthResponse::refresh_token),
      Always("tokenType", &AuthResponse::token_type),
      Always("user", &AuthResponse::user),
  };
  DecodeRecord(value, "resposta de autenticação", answer, kFields);
}

void DecodeValue(const utils::Json& value, MeResponse& answer) {
  static constexpr auto kFields = std::tuple{Always("user", &MeResponse::user)};
  DecodeRecord(value, "resposta de usuário", answer, kFields);
}

}  // namespace zelvo::cloud
