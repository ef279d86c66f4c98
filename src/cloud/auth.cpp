// Login, registration, token refresh, logout and the current-user query.
#include "cloud/base_url.hpp"
#include "cloud/client.hpp"
#include "cloud/text.hpp"
#include "utils/time_format.hpp"

namespace zelvo::cloud {
namespace {

Result<Session> Authenticate(const Client& client, const Context& ctx, std::string_view path, const Body& body) {
  AuthResponse answer;
  ZELVO_TRY(client.doJSON(ctx, "POST", path, "", body, answer));
  // A token travels in a request header later: one with a line break would
  // smuggle headers of the service's choosing into every request.
  for (const std::string* token : {&answer.AccessToken, &answer.RefreshToken, &answer.TokenType}) {
    if (!IsHeaderSafe(*token)) return Fail("Zelvo Cloud retornou um token com caracteres de controle; login recusado");
  }
  return client.sessionFromAuth(answer);
}

// Takes the service's non-empty values over the stored ones.
User MergeUser(User stored, const User& fresh) {
  if (!fresh.ID.empty()) stored.ID = fresh.ID;
  if (!fresh.Email.empty()) stored.Email = fresh.Email;
  if (!fresh.Name.empty()) stored.Name = fresh.Name;
  return stored;
}

}  // namespace

Session Client::sessionFromAuth(const AuthResponse& answer) const {
  return Session{
      .BaseURL = base_url_,
      .AccessToken = answer.AccessToken,
      .RefreshToken = answer.RefreshToken,
      .TokenType = answer.TokenType.empty() ? "Bearer" : answer.TokenType,
      .User = answer.User,
      .UpdatedAt = utils::FormatRFC3339(utils::Clock::now()),
  };
}

Result<Session> Client::Login(const Context& ctx, std::string_view email, std::string_view password) const {
  utils::OrderedJson body{{"email", TrimSpace(email)}, {"password", std::string(password)}};
  return Authenticate(*this, ctx, "/auth/login", body);
}

Result<Session> Client::Register(const Context& ctx, std::string_view name, std::string_view email,
                                 std::string_view password) const {
  utils::OrderedJson body{{"name", TrimSpace(name)}, {"email", TrimSpace(email)}, {"password", std::string(password)}};
  return Authenticate(*this, ctx, "/auth/register", body);
}

Result<Session> Client::Refresh(const Context& ctx, std::string_view refresh_token) const {
  utils::OrderedJson body{{"refreshToken", std::string(refresh_token)}};
  return Authenticate(*this, ctx, "/auth/refresh", body);
}

Result<void> Client::Logout(const Context& ctx, const Session& session) const {
  if (IsBlank(session.RefreshToken)) return {};
  utils::Json answer;
  return doJSON(ctx, "POST", "/auth/logout", "", utils::OrderedJson{{"refreshToken", session.RefreshToken}}, answer);
}

Result<AccountStatus> Client::Status(const Context& ctx, Session& session) const {
  auto confirm = [&](const Session& current) -> Result<AccountStatus> {
    MeResponse me;
    ZELVO_TRY(doJSON(ctx, "GET", "/auth/me", current.AccessToken, std::nullopt, me));
    return AccountStatus{.Authenticated = true, .BaseURL = base_url_, .User = MergeUser(current.User, me.User)};
  };

  const Session before = session;
  auto status = confirm(session);
  if (status) return status;
  if (!ShouldRefresh(status.error(), session)) return Fail(HideTokens(status.error(), before, session));

  auto refreshed = Refresh(ctx, session.RefreshToken);
  if (!refreshed) return Fail(HideTokens(refreshed.error(), before, session));
  if (refreshed->User.Name.empty() && !session.User.Name.empty()) refreshed->User.Name = session.User.Name;
  session = *refreshed;
  status = confirm(session);
  if (!status) return Fail(HideTokens(status.error(), before, session));
  return status;
}

}  // namespace zelvo::cloud
