/*
 * Drives the client's register, login, refresh, logout and status calls against the fake service
 * and checks the sessions, errors and requests that result. Status may replace the tokens in the
 * session it is given, so tests copy the session beforehand to tell a refresh from no change.
 * Faults replace the answer of a chosen path, while ExpireAccessTokens makes the service itself
 * refuse the token. Where requests are counted, ClearRequests runs after the setup so that only
 * the call under test is recorded.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud_client_fixture.hpp"

namespace zelvo::cloud {
namespace {

using ::testing::HasSubstr;
using testing::CloudServiceTest;
using utils::Json;

using AuthTest = CloudServiceTest;

TEST_F(AuthTest, RegisterAndLoginBuildSessions) {
  Session registered = SignUp();
  EXPECT_EQ(registered.base_url, fake->BaseURL());
  EXPECT_FALSE(registered.access_token.empty());
  EXPECT_FALSE(registered.refresh_token.empty());
  EXPECT_EQ(registered.token_type, "Bearer");
  EXPECT_EQ(registered.user.name, "Ana Souza");
  EXPECT_EQ(registered.user.email, "ana@zelvo.dev");
  EXPECT_FALSE(registered.updated_at.empty());

  auto logged = client.Login(ctx, "  ana@zelvo.dev\t", "senha-forte");
  ASSERT_TRUE(logged) << logged.error().message();
  EXPECT_EQ(logged->user.id, registered.user.id);
  // A second login gives the same user id but its own access token.
  EXPECT_NE(logged->access_token, registered.access_token);
}

TEST_F(AuthTest, SendsTheEmailTrimmedAndThePasswordAsGiven) {
  fake->ClearRequests();
  auto registered = client.Register(ctx, "  Bia  ", " bia@zelvo.dev ", "  com espaços  ");
  ASSERT_TRUE(registered) << registered.error().message();
  auto logged = client.Login(ctx, "bia@zelvo.dev", "  com espaços  ");
  ASSERT_TRUE(logged) << logged.error().message();
  // The same password without its spaces is refused, which shows that neither call trimmed it.
  EXPECT_FALSE(client.Login(ctx, "bia@zelvo.dev", "com espaços"));

  Json sent = fake->RequestsTo("POST", "/api/v1/auth/register");
  ASSERT_EQ(sent.size(), 1u);
  // Comparing the whole object also catches a member that is missing or sent in excess.
  EXPECT_EQ(Json::parse(sent[0]["body"].get<std::string>()),
            (Json{{"name", "Bia"}, {"email", "bia@zelvo.dev"}, {"password", "  com espaços  "}}));
  EXPECT_EQ(sent[0]["contentType"], "application/json");
  EXPECT_EQ(sent[0]["accept"], "application/json");
  // No token exists before registration; the fake records an absent header as empty text.
  EXPECT_EQ(sent[0]["authorization"], "");
}

TEST_F(AuthTest, ARefusedLoginIsAnAPIError) {
  SignUp();
  auto refused = client.Login(ctx, "ana@zelvo.dev", "errada");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Zelvo Cloud retornou HTTP 401: Credenciais inválidas");
  EXPECT_EQ(StatusOf(refused.error()), 401);

  auto taken = client.Register(ctx, "Outra", "ANA@zelvo.dev", "senha-forte");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message(), "Zelvo Cloud retornou HTTP 409: E-mail já cadastrado");

  // All three fields are invalid, and the service's list of complaints must arrive as one text
  // joined with "; ".
  auto invalid = client.Register(ctx, "", "sem-arroba", "123");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message(),
            "Zelvo Cloud retornou HTTP 400: name should not be empty; email must be an email; password must be "
            "longer than or equal to 6 characters");
}

TEST_F(AuthTest, RefreshRotatesTokens) {
  Session session = SignUp();
  auto refreshed = client.Refresh(ctx, session.refresh_token);
  ASSERT_TRUE(refreshed) << refreshed.error().message();
  EXPECT_NE(refreshed->refresh_token, session.refresh_token);
  // A refresh token works once. Whoever refreshes must keep the new one, because the old one now
  // gives 401.
  auto reused = client.Refresh(ctx, session.refresh_token);
  ASSERT_FALSE(reused);
  EXPECT_EQ(StatusOf(reused.error()), 401);
}

TEST_F(AuthTest, LogoutRevokesTheRefreshToken) {
  Session session = SignUp();
  ASSERT_TRUE(client.Logout(ctx, session));
  EXPECT_FALSE(client.Refresh(ctx, session.refresh_token));

  fake->ClearRequests();
  Session without_refresh = session;
  // Blank text counts as no token, just as an empty string would, and Logout then succeeds without
  // a request.
  without_refresh.refresh_token = "  ";
  EXPECT_TRUE(client.Logout(ctx, without_refresh));
  EXPECT_TRUE(fake->Requests().empty()) << "nothing to revoke, nothing sent";
}

TEST_F(AuthTest, LogoutNeedsAJSONObjectAnswer) {
  Session session = SignUp();
  // Status 200 alone is not enough: "[]" is valid JSON but not an object, so Logout reports an
  // error.
  fake->AddFault({{"path", "/auth/logout"}, {"status", 200}, {"body", "[]"}});
  EXPECT_FALSE(client.Logout(ctx, session));
}

TEST_F(AuthTest, StatusConfirmsTheSession) {
  Session session = SignUp();
  // The name is blanked only in the local session. Status must return the service's name, yet
  // leave the session itself as it was, because no refresh took place.
  session.user.name = "";
  Session before = session;
  auto status = client.Status(ctx, session);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_TRUE(status->authenticated);
  EXPECT_EQ(status->base_url, fake->BaseURL());
  EXPECT_EQ(status->user.name, "Ana Souza") << "the service's values fill the stored user";
  EXPECT_EQ(status->user.email, "ana@zelvo.dev");
  EXPECT_TRUE(status->message.empty());
  EXPECT_EQ(session, before);
}

TEST_F(AuthTest, StatusRefreshesOnceAfterExpiry) {
  Session session = SignUp();
  const Session before = session;
  fake->ExpireAccessTokens();
  fake->ClearRequests();
  auto status = client.Status(ctx, session);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_TRUE(status->authenticated);
  EXPECT_TRUE(TokensDiffer(session, before));
  EXPECT_EQ(fake->RequestsTo("POST", "/api/v1/auth/refresh").size(), 1u);
  // The first GET is refused, the refresh follows, and the GET is repeated with the new token: two
  // GETs around one POST.
  EXPECT_EQ(fake->RequestsTo("GET", "/api/v1/auth/me").size(), 2u);
}

TEST_F(AuthTest, StatusKeepsTheStoredNameWhenTheRefreshHasNone) {
  Session session = SignUp();
  // This login supplies live tokens for the made-up refresh answer below; with invented ones the
  // repeated /auth/me would be refused.
  auto second = client.Login(ctx, "ana@zelvo.dev", "senha-forte");
  ASSERT_TRUE(second);
  fake->AddFault({{"method", "GET"}, {"path", "/auth/me"}, {"status", 401}, {"body", R"({"message":"expirado"})"}});
  // The answer carries neither a user name nor a token type. Overwriting the session with it as it
  // stands would lose "Ana Souza", so a missing name must leave the stored one in place.
  fake->AddFault({{"path", "/auth/refresh"},
                  {"status", 200},
                  {"contentType", "application/json"},
                  {"body", Json{{"accessToken", second->access_token},
                                {"refreshToken", second->refresh_token},
                                {"user", {{"id", session.user.id}, {"email", "ana@zelvo.dev"}}}}
                               .dump()}});
  auto status = client.Status(ctx, session);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(session.access_token, second->access_token);
  EXPECT_EQ(session.user.name, "Ana Souza");
  EXPECT_EQ(session.token_type, "Bearer");
}

TEST_F(AuthTest, StatusWithoutRefreshTokenDoesNotRefresh) {
  Session session = SignUp();
  session.refresh_token = "";
  fake->ExpireAccessTokens();
  fake->ClearRequests();
  auto status = client.Status(ctx, session);
  ASSERT_FALSE(status);
  // This is the text of the original 401 from /auth/me, since no refresh was tried that could
  // replace it.
  EXPECT_EQ(status.error().message(), "Zelvo Cloud retornou HTTP 401: Token de acesso expirado");
  EXPECT_TRUE(fake->RequestsTo("POST", "/api/v1/auth/refresh").empty());
}

TEST_F(AuthTest, StatusReturnsTheRefreshFailureWithTheSessionUnchanged) {
  Session session = SignUp();
  const Session before = session;
  fake->ExpireAccessTokens();
  fake->AddFault({{"path", "/auth/refresh"}, {"status", 503}, {"body", "manutenção"}});
  auto status = client.Status(ctx, session);
  ASSERT_FALSE(status);
  // The caller sees why the refresh failed, not the 401 that led to it. The old tokens stay in the
  // session, so the refresh can be tried again once the service is back.
  EXPECT_EQ(status.error().message(), "Zelvo Cloud retornou HTTP 503: manutenção");
  EXPECT_EQ(session, before);
}

TEST_F(AuthTest, AnEmptySuccessAnswerIsAnError) {
  // A 204 counts as success but has no body, and a login without tokens is of no use, so decoding
  // must fail.
  fake->AddFault({{"path", "/auth/login"}, {"status", 204}});
  auto empty = client.Login(ctx, "ana@zelvo.dev", "x");
  ASSERT_FALSE(empty);
  EXPECT_THAT(empty.error().message(), HasSubstr("fim inesperado"));

  fake->AddFault({{"path", "/auth/login"}, {"status", 200}, {"body", "<html>ok</html>"}});
  auto html = client.Login(ctx, "ana@zelvo.dev", "x");
  ASSERT_FALSE(html);
  EXPECT_THAT(html.error().message(), HasSubstr("não é JSON válido"));

  // A number where text belongs is not converted, and the error names the member at fault.
  fake->AddFault({{"path", "/auth/login"}, {"status", 200}, {"body", R"({"accessToken": 12})"}});
  auto wrong_type = client.Login(ctx, "ana@zelvo.dev", "x");
  ASSERT_FALSE(wrong_type);
  EXPECT_THAT(wrong_type.error().message(), HasSubstr("accessToken"));
}

TEST_F(AuthTest, TheFirstJSONValueOfAnAnswerCounts) {
  Session session = SignUp();
  // Decoding stops after the first complete value, so the word after the closing brace does no
  // harm; the unknown members "extra" and "other" are ignored.
  fake->AddFault({{"path", "/auth/me"},
                  {"status", 200},
                  {"body", R"({"user":{"id":"u9","email":"z@zelvo.dev","extra":1},"other":[1]} trailing)"}});
  auto status = client.Status(ctx, session);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(status->user.id, "u9");
}

}  // namespace
}  // namespace zelvo::cloud
