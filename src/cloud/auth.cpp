// Login, registration, token refresh, logout and the current-user query.
#include "cloud/base_url.hpp"
#include "cloud/client.hpp"
#include "cloud/text.hpp"
#include "utils/time_format.hpp"

namespace zelvo::cloud {
namespace {

// Shared by Login, Register and Refresh, which differ only in path and body. The request carries
// no access token, since these calls are what obtain one, and the tokens are checked before any
// Session is built from them.
Result<Session> Authenticate(const Client& client, const Context& ctx, std::string_view path, const Body& body) {
  AuthResponse answer;
  ZELVO_TRY(client.DoJSON(ctx, "POST", path, "", body, answer));
  // A token travels in a request header later: one with a line break would
  // smuggle headers of the service's choosing into every request.
  for (const std::string* token : {&answer.access_token, &answer.refresh_token, &answer.token_type}) {
    if (!IsHeaderSafe(*token)) return Fail("Zelvo Cloud retornou um token com caracteres de controle; login recusado");
  }
  return client.SessionFromAuth(answer);
}

// Takes the service's non-empty values over the stored ones.
User MergeUser(User stored, const User& fresh) {
  if (!fresh.id.empty()) stored.id = fresh.id;
  if (!fresh.email.empty()) stored.email = fresh.email;
  if (!fresh.name.empty()) stored.name = fresh.name;
  return stored;
}

}  // namespace

Session Client::SessionFromAuth(const AuthResponse& answer) const {
  // The session records the client's normalised address, not the text the user typed, and takes
  // its date from the injected clock. An empty token type becomes "Bearer"; empty tokens are
  // copied as they are.
  return Session{
      .base_url = base_url_,
      .access_token = answer.access_token,
      .refresh_token = answer.refresh_token,
      .token_type = answer.token_type.empty() ? "Bearer" : answer.token_type,
      .user = answer.user,
      .updated_at = utils::FormatRFC3339(clock_->Now()),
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
  // With no refresh token there is nothing to send, so this counts as success and no request goes
  // out.
  if (IsBlank(session.refresh_token)) return {};
  utils::Json answer;
  return DoJSON(ctx, "POST", "/auth/logout", "", utils::OrderedJson{{"refreshToken", session.refresh_token}}, answer);
}

Result<AccountStatus> Client::Status(const Context& ctx, Session& session) const {
  // Runs once, or twice when the tokens are refreshed. It takes the session as a parameter so that
  // each run uses the access token current at that moment, and MergeUser fills the gaps in the
  // answer from that session's user.
  auto confirm = [&](const Session& current) -> Result<AccountStatus> {
    MeResponse me;
    ZELVO_TRY(DoJSON(ctx, "GET", "/auth/me", current.access_token, std::nullopt, me));
    return AccountStatus{.authenticated = true, .base_url = base_url_, .user = MergeUser(current.user, me.user)};
  };

  // Copied before a refresh can overwrite `session`, so that HideTokens still knows the old tokens
  // when a later step fails.
  const Session before = session;
  auto status = confirm(session);
  if (status) return status;
  // Failures that a new token cannot cure end here, with `session` as the caller passed it.
  if (!ShouldRefresh(status.error(), session)) return Fail(HideTokens(status.error(), before, session));

  auto refreshed = Refresh(ctx, session.refresh_token);
  if (!refreshed) return Fail(HideTokens(refreshed.error(), before, session));
  // A refresh answer without a name would otherwise lose the known one, because the second confirm
  // merges against the refreshed session.
  if (refreshed->user.name.empty() && !session.user.name.empty()) refreshed->user.name = session.user.name;
  // Assigned before the query is repeated: if that fails, the caller still holds the new tokens
  // and can save them.
  session = *refreshed;
  status = confirm(session);
  if (!status) return Fail(HideTokens(status.error(), before, session));
  return status;
}

}  // namespace zelvo::cloud
