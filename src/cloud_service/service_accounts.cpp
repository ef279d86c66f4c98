// Accounts and tokens: register, login, refresh, logout, the current user.
#include "cloud_service/input_rules.hpp"
#include "cloud_service/request_body.hpp"
#include "cloud_service/service.hpp"
#include "cloud_service/service_error.hpp"

namespace zelvo::cloud_service {
namespace {

Error SessionExpired() {
  return ServiceError(401, "Sessão Zelvo Cloud expirada ou inválida; entre novamente com `zelvo login`.");
}

// Rounds up, so the caller is not told to come back too early: 60 seconds give (60 + 59) / 60 = 1
// minute, 61 give 2. Anything shorter still reads as one minute.
std::string MinutesText(std::chrono::seconds wait) {
  long long minutes = (wait.count() + 59) / 60;
  return minutes <= 1 ? "1 minuto" : std::to_string(minutes) + " minutos";
}

cloud::User UserFromRow(const SqlRow& row) { return cloud::User{row.Text(0), row.Text(1), row.Text(2)}; }

// An empty optional means there is no such user; an error means the query itself failed. Callers
// decide what a missing user means.
Result<std::optional<cloud::User>> FindUser(Connection& connection, const std::string& user_id) {
  std::optional<SqlRow> row =
      ZELVO_TRY(connection.QueryOne("SELECT id, name, email FROM users WHERE id = ?", {user_id}));
  if (!row) return std::optional<cloud::User>();
  return std::optional<cloud::User>(UserFromRow(*row));
}

}  // namespace

// Works inside the caller's transaction, so the new tokens are stored together with the account or
// the replacement mark that goes with them. The rows hold digests; the plain tokens exist just in
// the answer and cannot be read back later. The family ties together the tokens that descend from
// one login, which is what Logout and Refresh revoke by.
Result<utils::OrderedJson> Service::IssueTokens(Connection& connection, const std::string& user_id,
                                                const std::string& family) {
  std::optional<cloud::User> user = ZELVO_TRY(FindUser(connection, user_id));
  if (!user) return Fail(SessionExpired());
  long long now = NowSeconds();
  std::string access = NewToken();
  std::string refresh = NewToken();
  ZELVO_TRY(connection.Execute(
      "INSERT INTO tokens (hash, user_id, kind, family, expires_at, created_at) VALUES (?, ?, 'access', ?, ?, ?)",
      {TokenDigest(access), user_id, family, now + options_.access_token_lifetime.count(), now}));
  ZELVO_TRY(connection.Execute(
      "INSERT INTO tokens (hash, user_id, kind, family, expires_at, created_at) VALUES (?, ?, 'refresh', ?, ?, ?)",
      {TokenDigest(refresh), user_id, family, now + options_.refresh_token_lifetime.count(), now}));
  // Tokens past their end (and the grace of a replaced one) are of no more use.
  ZELVO_TRY(connection.Execute("DELETE FROM tokens WHERE expires_at < ?", {now - options_.refresh_grace.count()}));
  utils::OrderedJson answer = utils::OrderedJson::object();
  answer["accessToken"] = access;
  answer["refreshToken"] = refresh;
  answer["tokenType"] = "Bearer";
  answer["expiresIn"] = options_.access_token_lifetime.count();
  answer["user"] = *user;
  return answer;
}

// The body is checked before the limiter is asked, and the limiter before the costly hash. An
// attempt is recorded after the account is stored, so a refused registration, such as one with a
// taken e-mail, does not use up the address's allowance.
Result<utils::OrderedJson> Service::Register(const utils::Json& body, const std::string& address) {
  std::string name = ZELVO_TRY(CleanLabel(ZELVO_TRY(TextMember(body, "name")), "nome", 200));
  std::string email = ZELVO_TRY(NormalizedEmail(ZELVO_TRY(TextMember(body, "email"))));
  std::string password = ZELVO_TRY(TextMember(body, "password"));
  ZELVO_TRY(CheckPassword(password));
  if (auto wait = registrations_.WaitFor(address, options_.now()); wait.count() > 0) {
    return Fail(ServiceErrorf(429, "Muitas contas criadas a partir deste endereço; tente novamente em {}.",
                              MinutesText(wait)));
  }
  // Hashed before the transaction opens, because waiting for a slot inside it would hold the write
  // transaction for that whole time.
  std::string hash = ZELVO_TRY(HashPasswordLimited(password));
  utils::OrderedJson answer;
  Result<void> stored = store_.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    std::optional<SqlRow> taken = ZELVO_TRY(connection.QueryOne("SELECT id FROM users WHERE email = ?", {email}));
    if (taken) return Fail(ServiceError(409, "Já existe uma conta com este e-mail."));
    std::string user_id = NewID("usr");
    ZELVO_TRY(connection.Execute(
        "INSERT INTO users (id, name, email, password_hash, created_at) VALUES (?, ?, ?, ?, ?)",
        {user_id, name, email, hash, NowText()}));
    answer = ZELVO_TRY(IssueTokens(connection, user_id, NewID("fam")));
    return {};
  });
  // Two registrations with one e-mail can both find it free in the SELECT. The second INSERT then
  // breaks the unique rule, and is answered with the same 409 as the ordinary case.
  if (!stored && FailureOf(stored.error()) == StoreFailure::kUniqueViolation) {
    return Fail(ServiceError(409, "Já existe uma conta com este e-mail."));
  }
  ZELVO_TRY(stored);
  registrations_.Record(address, options_.now());
  return answer;
}

Result<utils::OrderedJson> Service::Login(const utils::Json& body, const std::string& address) {
  std::string email_text = ZELVO_TRY(TextMember(body, "email"));
  std::string password = ZELVO_TRY(TextMember(body, "password"));
  Result<std::string> email = NormalizedEmail(email_text);
  // Text that is not a valid e-mail still gets a key, so its failures count too. The cut at 254
  // bytes keeps a huge input from becoming a huge key.
  const std::string account_key = email ? *email : std::string(email_text.substr(0, 254));
  auto now = options_.now();
  // The longer of the two waits applies: 90 seconds for the account and none for the address gives
  // 90, shown as 2 minutes.
  auto wait = std::max(account_failures_.WaitFor(account_key, now), address_failures_.WaitFor(address, now));
  if (wait.count() > 0) {
    return Fail(ServiceErrorf(429, "Muitas tentativas de login; tente novamente em {}.", MinutesText(wait)));
  }
  std::string user_id;
  std::string hash;
  // An unusable e-mail or an overlong password skips the lookup but not the verification below, so
  // it takes the same path as an unknown account.
  if (email && password.size() <= kMaxPasswordBytes) {
    ZELVO_TRY(store_.Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
      std::optional<SqlRow> row =
          ZELVO_TRY(connection.QueryOne("SELECT id, password_hash FROM users WHERE email = ?", {*email}));
      if (row) {
        user_id = row->Text(0);
        hash = row->Text(1);
      }
      return {};
    }));
  }
  // An unknown account costs the same time as a wrong password.
  if (!VerifyPasswordLimited(password, hash)) {
    account_failures_.Record(account_key, now);
    address_failures_.Record(address, now);
    return Fail(ServiceError(401, "E-mail ou senha inválidos."));
  }
  // The address's failures stay: otherwise one good login would wipe the count of tries made from
  // there on other accounts.
  account_failures_.Forget(account_key);
  utils::OrderedJson answer;
  // Separate from the read above, so no transaction stays open while the password is verified. If
  // the user is deleted in between, IssueTokens finds no row and answers 401.
  ZELVO_TRY(store_.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    answer = ZELVO_TRY(IssueTokens(connection, user_id, NewID("fam")));
    return {};
  }));
  return answer;
}

// Trades a refresh token for a new pair in the same family. The old row is marked as replaced and
// not deleted; it stays until its own expiry has passed, and that is how a late reuse can be told
// from an unknown token.
Result<utils::OrderedJson> Service::Refresh(const utils::Json& body) {
  std::string token = ZELVO_TRY(TextMember(body, "refreshToken"));
  if (token.empty() || token.size() > 256) return Fail(SessionExpired());
  utils::OrderedJson answer;
  bool replayed = false;
  ZELVO_TRY(store_.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    // Set again inside the body, so that a second run of it would not keep the result of the
    // first.
    replayed = false;
    std::optional<SqlRow> row = ZELVO_TRY(connection.QueryOne(
        std::string("SELECT user_id, family, expires_at, replaced_at, revoked FROM tokens"
                    " WHERE hash = ? AND kind = 'refresh'") +
            std::string(store_.ForUpdate()),
        {TokenDigest(token)}));
    long long now = NowSeconds();
    // A token whose expiry equals the current second has already ended, which matches the strict
    // comparison in Authenticate.
    if (!row || row->Integer(4) != 0 || row->Integer(2) <= now) return Fail(SessionExpired());
    // With a grace of 120 seconds, a token replaced at 1000 still works at 1120, since 120 > 120
    // is false; at 1121 it ends the login.
    if (!row->IsNull(3) && now - row->Integer(3) > options_.refresh_grace.count()) {
      // An old refresh token used again long after it was replaced: someone
      // else may hold a copy. The whole login ends, for both holders.
      ZELVO_TRY(connection.Execute("UPDATE tokens SET revoked = 1 WHERE family = ?", {row->Text(1)}));
      replayed = true;
      // Returns success on purpose: a failure here would undo the revocation just written. The
      // flag carries the refusal out, and the 401 is given after the transaction.
      return {};
    }
    // The first replacement alone sets the time. Stamping it again on each reuse would push the
    // grace forward, and an old token could be kept alive by using it every minute.
    if (row->IsNull(3)) {
      ZELVO_TRY(connection.Execute("UPDATE tokens SET replaced_at = ? WHERE hash = ?", {now, TokenDigest(token)}));
    }
    answer = ZELVO_TRY(IssueTokens(connection, row->Text(0), row->Text(1)));
    return {};
  }));
  if (replayed) return Fail(SessionExpired());
  return answer;
}

// Revokes by family, so the access tokens of that login are refused at their next Authenticate.
// Expiry is not checked: an expired refresh token whose row is still there can end its login.
Result<utils::OrderedJson> Service::Logout(const utils::Json& body) {
  std::string token = ZELVO_TRY(TextMember(body, "refreshToken"));
  if (!token.empty() && token.size() <= 256) {
    ZELVO_TRY(store_.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
      std::optional<SqlRow> row = ZELVO_TRY(
          connection.QueryOne("SELECT family FROM tokens WHERE hash = ? AND kind = 'refresh'", {TokenDigest(token)}));
      if (row) ZELVO_TRY(connection.Execute("UPDATE tokens SET revoked = 1 WHERE family = ?", {row->Text(0)}));
      return {};
    }));
  }
  return utils::OrderedJson{{"ok", true}};
}

// Looks the token up in the store on each call, with no cache here, so a revocation counts from
// the next request. The kind test keeps a refresh token from being used as an access token.
Result<Caller> Service::Authenticate(std::string_view access_token) {
  if (access_token.empty() || access_token.size() > 256) return Fail(SessionExpired());
  Caller caller;
  ZELVO_TRY(store_.Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    std::optional<SqlRow> row = ZELVO_TRY(connection.QueryOne(
        "SELECT user_id FROM tokens WHERE hash = ? AND kind = 'access' AND revoked = 0 AND expires_at > ?",
        {TokenDigest(access_token), NowSeconds()}));
    if (!row) return Fail(SessionExpired());
    caller.user_id = row->Text(0);
    return {};
  }));
  return caller;
}

Result<utils::OrderedJson> Service::Me(const Caller& caller) {
  std::optional<cloud::User> user;
  ZELVO_TRY(store_.Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    user = ZELVO_TRY(FindUser(connection, caller.user_id));
    return {};
  }));
  // The token may have been accepted while the user's row is gone; that is answered as an ended
  // session, not as a missing record.
  if (!user) return Fail(SessionExpired());
  utils::OrderedJson answer = utils::OrderedJson::object();
  answer["user"] = *user;
  return answer;
}

}  // namespace zelvo::cloud_service
