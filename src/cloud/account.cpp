/*
 * Ties the service client to the session store, so the tokens on disk keep up with those the
 * service hands out. Login and registration pass through SaveAndConfirm, which stores the session
 * and then has ConfirmAndSave query the account; LocalStatus starts from the stored session
 * instead. The status query may change the session it is given, so it gets a copy, which is
 * compared with the original afterwards.
 */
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
Result<AccountStatus> ConfirmAndSave(const Context& ctx, const Access& access, const Client& client,
                                     const Session& saved) {
  Session current = saved;
  auto status = client.Status(ctx, current);
  if (TokensDiffer(current, saved)) SaveSessionIfChanged(access, saved, current);
  return status;
}

Result<AccountStatus> SaveAndConfirm(const Context& ctx, const Access& access, const Client& client,
                                     Result<Session> session) {
  if (!session) return Fail(session.error());
  // Stored before the confirmation, so a login whose status query fails returns an error but
  // leaves a session that LocalStatus can load later.
  ZELVO_TRY(SaveSession(access, *session));
  return ConfirmAndSave(ctx, access, client, *session);
}

}  // namespace

Result<AccountStatus> LoginAndSave(const Context& ctx, const Access& access, std::string_view base_url,
                                   std::string_view email, std::string_view password) {
  Client client = NewClient(access, base_url);
  return SaveAndConfirm(ctx, access, client, client.Login(ctx, email, password));
}

Result<AccountStatus> RegisterAndSave(const Context& ctx, const Access& access, std::string_view base_url,
                                      std::string_view name, std::string_view email, std::string_view password) {
  Client client = NewClient(access, base_url);
  return SaveAndConfirm(ctx, access, client, client.Register(ctx, name, email, password));
}

Result<AccountStatus> LocalStatus(const Context& ctx, const Access& access, std::string_view base_url) {
  const std::string normalized = NormalizeBaseURL(base_url, access.environment);
  // Without a resolvable path this is empty, and the JSON form then omits it.
  const std::string path = SessionPath(access.environment).value_or("");

  auto loaded = LoadSession(access.environment);
  if (!loaded) {
    // Only a missing session counts as logged out; one that fails to load for another reason is an
    // error.
    if (Is(loaded.error(), ErrNoSession)) {
      return AccountStatus{.authenticated = false, .base_url = normalized, .session_path = path};
    }
    return Fail(loaded.error());
  }
  Session session = *loaded;
  // Applied before the copy below, so both sessions carry the same address.
  if (!IsBlank(base_url)) session.base_url = normalized;

  Client client = NewClient(access, session.base_url);
  Session current = session;
  auto status = client.Status(ctx, current);
  if (TokensDiffer(current, session)) SaveSessionIfChanged(access, session, current);

  AccountStatus result;
  if (status) {
    result = *status;
  } else {
    result = AccountStatus{.authenticated = false, .base_url = session.base_url, .message = status.error().message()};
  }
  result.session_path = path;
  return result;
}

}  // namespace zelvo::cloud
