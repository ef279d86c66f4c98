/*
 * Exercises the life of an account and its tokens by calling the service directly: registration,
 * login, refresh, logout, expiry and the limits on attempts. Time is the fixture's clock, so a
 * test moves it with Advance instead of waiting. Tests that need other limits call MakeService
 * first and register their users afterwards. Failures are compared as HTTP statuses through
 * StatusOfResult, where 0 would mean success.
 */
#include "service_fixture.hpp"

namespace zelvo::cloud_service::testing {
namespace {

using AccountsTest = ServiceTest;
// The alias gives gtest its own suite name while the fixture stays ServiceTest. This line then
// runs each test below once on SQLite and once on PostgreSQL.
ZELVO_SERVICE_SUITE(AccountsTest);

TEST_P(AccountsTest, RegisterLoginAndMeAnswerTheClientsRecords) {
  auto registered = service_->Register(
      Json{{"name", "  Ana  "}, {"email", " Ana@Example.com "}, {"password", "  senha com brancos  "}}, "a");
  ASSERT_TRUE(registered) << registered.error().message();
  EXPECT_EQ((*registered)["tokenType"], "Bearer");
  EXPECT_EQ((*registered)["user"]["name"], "Ana");
  EXPECT_EQ((*registered)["user"]["email"], "ana@example.com");
  EXPECT_EQ((*registered)["accessToken"].get<std::string>().size(), 64u);

  // The password is used as typed, blanks included.
  EXPECT_EQ(StatusOfResult(service_->Login(Json{{"email", "ana@example.com"}, {"password", "senha com brancos"}}, "a")), 401);
  auto login = service_->Login(Json{{"email", "ANA@example.com"}, {"password", "  senha com brancos  "}}, "a");
  ASSERT_TRUE(login) << login.error().message();
  auto caller = service_->Authenticate((*login)["accessToken"].get<std::string>());
  ASSERT_TRUE(caller);
  auto me = service_->Me(*caller);
  ASSERT_TRUE(me);
  EXPECT_EQ((*me)["user"]["id"], (*registered)["user"]["id"]);

  // The e-mail differs from the stored one only in case, so the 409 shows that duplicates are
  // compared after lower-casing.
  EXPECT_EQ(StatusOfResult(service_->Register(Json{{"name", "Outra"}, {"email", "ana@EXAMPLE.com"}, {"password", "12345678"}}, "b")), 409);
}

TEST_P(AccountsTest, BadRegistrationsAreRefusedWithA400) {
  // Each body breaks one rule and keeps the other fields acceptable, so a 400 points to that rule:
  // empty name, e-mail without an at sign, password of 5 characters, escape character in the name,
  // name that is a number, password of 2000 characters.
  const Json cases[] = {
      Json{{"name", ""}, {"email", "x@example.com"}, {"password", "12345678"}},
      Json{{"name", "X"}, {"email", "sem-arroba"}, {"password", "12345678"}},
      Json{{"name", "X"}, {"email", "x@example.com"}, {"password", "curta"}},
      Json{{"name", "X\x1b[2J"}, {"email", "x@example.com"}, {"password", "12345678"}},
      Json{{"name", 7}, {"email", "x@example.com"}, {"password", "12345678"}},
      Json{{"name", "X"}, {"email", "x@example.com"}, {"password", std::string(2000, 'a')}},
  };
  for (const Json& body : cases) EXPECT_EQ(StatusOfResult(service_->Register(body, "a")), 400) << body.dump();
}

// Reads the stored columns through the store itself, since the service's answers could not show
// what is kept. The refresh token must be absent as text but present as its SHA-256 in hex, and
// the password must appear as an Argon2id string.
TEST_P(AccountsTest, PasswordsAndTokensAreStoredOnlyAsHashes) {
  SignedIn ana = Register("ana");
  std::string dump;
  ASSERT_TRUE(store_->Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    for (const char* sql : {"SELECT password_hash FROM users", "SELECT hash FROM tokens"}) {
      for (const SqlRow& row : ZELVO_TRY(connection.Query(sql))) dump += row.Text(0) + "\n";
    }
    return {};
  }));
  EXPECT_EQ(dump.find("senha-forte-1"), std::string::npos);
  EXPECT_NE(dump.find("$argon2id$"), std::string::npos);
  EXPECT_EQ(dump.find(ana.access_token), std::string::npos);
  EXPECT_EQ(dump.find(ana.refresh_token), std::string::npos);
  EXPECT_NE(dump.find(utils::SHA256Hex(ana.refresh_token)), std::string::npos);
}

// The token works after 14 minutes and is refused after 16, so its lifetime must end between the
// two. An empty token and one of 100000 characters get the same 401 as an expired one.
TEST_P(AccountsTest, AccessTokensExpire) {
  SignedIn ana = Register("ana");
  Advance(std::chrono::minutes(14));
  EXPECT_TRUE(service_->Authenticate(ana.access_token));
  Advance(std::chrono::minutes(2));
  EXPECT_EQ(StatusOfResult(service_->Authenticate(ana.access_token)), 401);
  EXPECT_EQ(StatusOfResult(service_->Authenticate("")), 401);
  EXPECT_EQ(StatusOfResult(service_->Authenticate(std::string(100000, 'a'))), 401);
}

TEST_P(AccountsTest, RefreshRotatesAndTheOldTokenWorksOnlyDuringTheGrace) {
  SignedIn ana = Register("ana");
  auto first = service_->Refresh(Json{{"refreshToken", ana.refresh_token}});
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_NE((*first)["refreshToken"], ana.refresh_token);
  EXPECT_TRUE(service_->Authenticate((*first)["accessToken"].get<std::string>()));

  // A client killed before it saved the new tokens comes back with the old one.
  Advance(std::chrono::seconds(90));
  // The old token is accepted 90 seconds after the first refresh. The next attempt comes at 90 +
  // 60 = 150 seconds, past the grace.
  auto again = service_->Refresh(Json{{"refreshToken", ana.refresh_token}});
  ASSERT_TRUE(again) << again.error().message();
  std::string kept = (*again)["refreshToken"].get<std::string>();

  // Long after, the old token is a replay: refused, and the login it belongs
  // to ends for every holder.
  Advance(std::chrono::seconds(60));
  // This call must come before the two checks below: the replay is what ends the login, and so
  // what makes the newer refresh and access tokens fail too.
  EXPECT_EQ(StatusOfResult(service_->Refresh(Json{{"refreshToken", ana.refresh_token}})), 401);
  EXPECT_EQ(StatusOfResult(service_->Refresh(Json{{"refreshToken", kept}})), 401);
  EXPECT_EQ(StatusOfResult(service_->Authenticate((*again)["accessToken"].get<std::string>())), 401);
}

// Logout is given only the refresh token, yet the access token of the same login stops working at
// once. The second login uses the same account and survives, so the revocation is per login and
// not per user.
TEST_P(AccountsTest, LogoutRevokesTheLoginButNotOthers) {
  SignedIn ana = Register("ana");
  auto other = service_->Login(Json{{"email", ana.email}, {"password", "senha-forte-1"}}, "a");
  ASSERT_TRUE(other);
  ASSERT_TRUE(service_->Logout(Json{{"refreshToken", ana.refresh_token}}));
  EXPECT_EQ(StatusOfResult(service_->Authenticate(ana.access_token)), 401);
  EXPECT_EQ(StatusOfResult(service_->Refresh(Json{{"refreshToken", ana.refresh_token}})), 401);
  EXPECT_TRUE(service_->Authenticate((*other)["accessToken"].get<std::string>()));
  // Unknown and malformed tokens are answered the same way.
  EXPECT_TRUE(service_->Logout(Json{{"refreshToken", "desconhecido"}}));
  // A token of the wrong JSON type is a bad request, whereas an unknown string is answered as a
  // success.
  EXPECT_EQ(StatusOfResult(service_->Logout(Json{{"refreshToken", 5}})), 400);
}

TEST_P(AccountsTest, LoginFailuresAreLimitedPerAccountAndPerAddress) {
  ServiceOptions options;
  options.login_failures_per_account = 3;
  options.login_failures_per_address = 5;
  MakeService(options);
  SignedIn ana = Register("ana");
  SignedIn bia = Register("bia");
  Json wrong{{"email", ana.email}, {"password", "errada-123"}};
  // Three failures reach the account limit of 3 and also count as three of the five allowed for
  // address 1.1.1.1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(StatusOfResult(service_->Login(wrong, "1.1.1.1")), 401);
  // The account is locked from every address, even with the right password.
  auto locked = service_->Login(Json{{"email", ana.email}, {"password", "senha-forte-1"}}, "2.2.2.2");
  ASSERT_EQ(StatusOfResult(locked), 429);
  EXPECT_NE(locked.error().message().find("tente novamente"), std::string::npos);
  // Another account from the same address still works until the address is spent.
  EXPECT_TRUE(service_->Login(Json{{"email", bia.email}, {"password", "senha-forte-1"}}, "1.1.1.1"));
  // Two failures on another e-mail bring the address to 3 + 2 = 5. Bia's success in between did
  // not reset that count, so her correct password is now answered 429.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(StatusOfResult(service_->Login(Json{{"email", "x@y.z"}, {"password", "errada-123"}}, "1.1.1.1")), 401);
  }
  EXPECT_EQ(StatusOfResult(service_->Login(Json{{"email", bia.email}, {"password", "senha-forte-1"}}, "1.1.1.1")), 429);
  // The window passes.
  Advance(std::chrono::minutes(16));
  EXPECT_TRUE(service_->Login(Json{{"email", ana.email}, {"password", "senha-forte-1"}}, "2.2.2.2"));
}

TEST_P(AccountsTest, RegistrationsArePerAddressLimited) {
  ServiceOptions options;
  options.registrations_per_address = 2;
  MakeService(options);
  Register("ana", "9.9.9.9");
  Register("bia", "9.9.9.9");
  EXPECT_EQ(StatusOfResult(service_->Register(Json{{"name", "C"}, {"email", "c@example.com"}, {"password", "12345678"}}, "9.9.9.9")), 429);
  // The same body succeeds from another address. Had the refused attempt created the account, this
  // would be a 409.
  EXPECT_TRUE(service_->Register(Json{{"name", "C"}, {"email", "c@example.com"}, {"password", "12345678"}}, "8.8.8.8"));
}

}  // namespace
}  // namespace zelvo::cloud_service::testing
