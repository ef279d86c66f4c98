#include "cloud/account.hpp"

#include "cloud/base_url.hpp"
#include "cloud/client.hpp"
#include "cloud/session_store.hpp"
#include "cloud/text.hpp"

namespace zelvo::cloud {
namespace {

// Confirms a new session and stores the tokens a refresh may have replaced.
// Refresh tokens rotate, so the refreshed ones are stored even when the
// confirmation then fails: the saved ones are already spent.
Result<AccountStatus> ConfirmAndSave(const Context& ctx, const Client& client, const Session& saved) {
  Session current = saved;
  auto status = client.Status(ctx, current);
  if (TokensDiffer(current, saved)) SaveSessionIfChanged(saved, current);
  return status;
}

Result<AccountStatus> SaveAndConfirm(const Context& ctx, const Client& client, Result<Session> session) {
  if (!session) return Fail(session.error());
  ZELVO_TRY(SaveSession(*session));
  return ConfirmAndSave(ctx, client, *session);
}

}  // namespace

Result<AccountStatus> LoginAndSave(const Context& ctx, std::string_view base_url, std::string_view email,
                                   std::string_view password) {
  Client client = NewClient(base_url);
  return SaveAndConfirm(ctx, client, client.Login(ctx, email, password));
}

Result<AccountStatus> RegisterAndSave(const Context& ctx, std::string_view base_url, std::string_view name,
                                      std::string_view email, std::string_view password) {
  Client client = NewClient(base_url);
  return SaveAndConfirm(ctx, client, client.Register(ctx, name, email, password));
}

Result<AccountStatus> LocalStatus(const Context& ctx, std::string_view base_url) {
  const std::string normalized = NormalizeBaseURL(base_url);
  const std::string path = SessionPath().value_or("");

  auto loaded = LoadSession();
  if (!loaded) {
    if (Is(loaded.error(), ErrNoSession)) {
      return AccountStatus{.Authenticated = false, .BaseURL = normalized, .SessionPath = path};
    }
    return Fail(loaded.error());
  }
  Session session = *loaded;
  if (!IsBlank(base_url)) session.BaseURL = normalized;

  Client client = NewClient(session.BaseURL);
  Session current = session;
  auto status = client.Status(ctx, current);
  if (TokensDiffer(current, session)) SaveSessionIfChanged(session, current);

  AccountStatus result;
  if (status) {
    result = *status;
  } else {
    result = AccountStatus{.Authenticated = false, .BaseURL = session.BaseURL, .Message = status.error().message()};
  }
  result.SessionPath = path;
  return result;
}

}  // namespace zelvo::cloud
