#include "cloud/client.hpp"

#include "cloud/base_url.hpp"
#include "cloud/record_fields.hpp"
#include "cloud/text.hpp"
#include "utils/http_client.hpp"

namespace zelvo::cloud {

Client::Client(std::string_view base_url, std::chrono::milliseconds timeout)
    : base_url_(NormalizeBaseURL(base_url)), timeout_(timeout) {}

Client NewClient(std::string_view base_url, std::chrono::milliseconds timeout) { return Client(base_url, timeout); }

Result<std::string> Client::exchange(const Context& ctx, std::string_view method, std::string_view path,
                                     std::string_view access_token, const Body& body) const {
  utils::HttpRequest request;
  request.method = std::string(method);
  request.url = base_url_ + std::string(path);
  if (body) {
    request.body = utils::DumpJSON(*body);
    request.headers.push_back("Content-Type: application/json");
  }
  request.headers.push_back("Accept: application/json");
  if (!IsHeaderSafe(access_token)) return Fail("token de acesso do Zelvo Cloud inválido: contém caracteres de controle");
  if (!IsBlank(access_token)) request.headers.push_back("Authorization: Bearer " + std::string(access_token));

  const utils::HttpOptions options{
      .timeout = timeout_,
      .max_body_bytes = kMaxAnswerBodyBytes,
      .max_error_body_bytes = kMaxErrorBodyBytes,
      .redirects = utils::RedirectRule::kSameOrigin,
      .path_as_is = true,
  };
  auto sent = utils::SendHttp(ctx, request, options);
  if (!sent) return Fail(Wrap(sent.error(), fmt::format("falha na requisição {} {}: %w", method, request.url)));
  utils::HttpAnswer& answer = *sent;
  if (!utils::IsSuccessStatus(answer.status)) {
    return Fail(parseAPIError(static_cast<int>(answer.status), answer.body).ToError());
  }
  return std::move(answer.body);
}

Result<void> Client::doJSON(const Context& ctx, std::string_view method, std::string_view path,
                            std::string_view access_token, const Body& body) const {
  ZELVO_TRY(exchange(ctx, method, path, access_token, body));
  return {};
}

bool Client::ShouldRefresh(const Error& error, const Session& session) {
  return StatusOf(error) == 401 && !IsBlank(session.RefreshToken);
}

void DecodeValue(const utils::Json& value, AuthResponse& answer) {
  static constexpr auto kFields = std::tuple{
      Always("accessToken", &AuthResponse::AccessToken),
      Always("refreshToken", &AuthResponse::RefreshToken),
      Always("tokenType", &AuthResponse::TokenType),
      Always("user", &AuthResponse::User),
  };
  DecodeRecord(value, "resposta de autenticação", answer, kFields);
}

void DecodeValue(const utils::Json& value, MeResponse& answer) {
  static constexpr auto kFields = std::tuple{Always("user", &MeResponse::User)};
  DecodeRecord(value, "resposta de usuário", answer, kFields);
}

}  // namespace zelvo::cloud
