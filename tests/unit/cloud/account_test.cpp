/*
 * Exercises the calls that log in, register and report status while keeping a session on disk,
 * against a fake service reached over HTTP. The fixture's access points the session file into the
 * test's own folder, so a test can check both the returned status and what that file holds
 * afterwards. Some failures come back as an error and others as an unauthenticated status with a
 * message, and the tests pin which is which. LocalStatus reads its session from the file, so its
 * tests first store one through RegisterAndSave unless its absence or damage is the point.
 */
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/account.hpp"
#include "cloud_client_fixture.hpp"

namespace zelvo::cloud {
namespace {

using ::testing::HasSubstr;
using testing::CloudServiceTest;
using testing::ModeOf;
using testing::ReadAll;
using testing::WriteAll;

using AccountTest = CloudServiceTest;

TEST_F(AccountTest, LoginAndSaveStoresTheSessionWithoutThePassword) {
  SignUp("Ana Souza", "ana@zelvo.dev", "segredo-ímpar-91");
  // The e-mail goes in with a space on both sides, while the user loaded further down must have
  // none.
  auto status = LoginAndSave(ctx, access, fake->BaseURL(), " ana@zelvo.dev ", "segredo-ímpar-91");
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_TRUE(status->authenticated);
  EXPECT_EQ(status->base_url, fake->BaseURL());
  EXPECT_EQ(status->user.name, "Ana Souza");
  // Only LocalStatus reports where the file is; a login leaves this field empty.
  EXPECT_TRUE(status->session_path.empty());

  const std::string stored = ReadAll(session_path);
  EXPECT_THAT(stored, HasSubstr("\"refresh_token\""));
  EXPECT_THAT(stored, ::testing::Not(HasSubstr("segredo-ímpar-91")));
  // The file holds a refresh token, so its owner alone may read or write it.
  EXPECT_EQ(ModeOf(session_path), 0600u);
  auto loaded = LoadSession(environment);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->user.email, "ana@zelvo.dev");
  EXPECT_EQ(loaded->base_url, fake->BaseURL());
}

TEST_F(AccountTest, RegisterAndSaveCreatesTheAccount) {
  auto status = RegisterAndSave(ctx, access, fake->BaseURL(), " Bia ", "bia@zelvo.dev", "  senha com espaço ");
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(status->user.name, "Bia");
  EXPECT_TRUE(std::filesystem::exists(session_path));
  // " Bia " is trimmed to "Bia", but the password must keep its spaces: this login works only if
  // registration sent them unchanged.
  EXPECT_TRUE(client.Login(ctx, "bia@zelvo.dev", "  senha com espaço "));
}

TEST_F(AccountTest, ARefusedLoginWritesNothing) {
  SignUp();
  auto status = LoginAndSave(ctx, access, fake->BaseURL(), "ana@zelvo.dev", "errada");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "Zelvo Cloud retornou HTTP 401: Credenciais inválidas");
  EXPECT_FALSE(std::filesystem::exists(session_path));
}

TEST_F(AccountTest, AFailedConfirmationKeepsTheWrittenSession) {
  SignUp();
  // The fault hits the confirming request, which comes after the login has succeeded and the file
  // has been written. The error is returned, yet the session stays usable without a new login.
  fake->AddFault({{"path", "/auth/me"}, {"status", 500}, {"body", "instável"}});
  auto status = LoginAndSave(ctx, access, fake->BaseURL(), "ana@zelvo.dev", "senha-forte");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "Zelvo Cloud retornou HTTP 500: instável");
  EXPECT_TRUE(LoadSession(environment));
}

TEST_F(AccountTest, LoginUsesTheEnvironmentAddressWhenNoneIsGiven) {
  SignUp();
  // Only the origin is set here, so the /api/v1 expected in the result has to come from
  // normalization.
  access.environment = environment.With("ZELVO_CLOUD_API_URL", fake->Origin());
  auto status = LoginAndSave(ctx, access, "", "ana@zelvo.dev", "senha-forte");
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(status->base_url, fake->BaseURL());
}

TEST_F(AccountTest, LocalStatusWithoutSession) {
  // Having no session is a normal state: the call succeeds, unauthenticated and without a message.
  // The extra slash checks that the address is normalized even then.
  auto status = LocalStatus(ctx, access, fake->BaseURL() + "/");
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_FALSE(status->authenticated);
  EXPECT_EQ(status->base_url, fake->BaseURL());
  EXPECT_EQ(status->session_path, session_path);
  EXPECT_TRUE(status->message.empty());
}

TEST_F(AccountTest, LocalStatusConfirmsTheStoredSession) {
  ASSERT_TRUE(RegisterAndSave(ctx, access, fake->BaseURL(), "Ana", "ana@zelvo.dev", "senha-forte"));
  // With no address given and none in the environment, the fake is reached only if the address
  // stored in the session is used.
  auto status = LocalStatus(ctx, access, "");
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_TRUE(status->authenticated);
  EXPECT_EQ(status->user.email, "ana@zelvo.dev");
  EXPECT_EQ(status->session_path, session_path);
}

TEST_F(AccountTest, LocalStatusStoresRefreshedTokens) {
  ASSERT_TRUE(RegisterAndSave(ctx, access, fake->BaseURL(), "Ana", "ana@zelvo.dev", "senha-forte"));
  const Session before = *LoadSession(environment);
  // Expiry forces a refresh inside LocalStatus. The new pair must reach the file, because the
  // refresh token it replaces is already spent.
  fake->ExpireAccessTokens();
  auto status = LocalStatus(ctx, access, "");
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_TRUE(status->authenticated);
  const Session after = *LoadSession(environment);
  EXPECT_TRUE(TokensDiffer(before, after));
  // And the stored tokens are the live ones: a second status works.
  fake->ExpireAccessTokens();
  EXPECT_TRUE(LocalStatus(ctx, access, "")->authenticated);
}

TEST_F(AccountTest, LocalStatusReportsAServiceThatIsDownOrRefuses) {
  ASSERT_TRUE(RegisterAndSave(ctx, access, fake->BaseURL(), "Ana", "ana@zelvo.dev", "senha-forte"));
  // An explicit address wins over the stored one. A service that cannot be reached gives a
  // successful result with the reason in message, not an error.
  auto down = LocalStatus(ctx, access, "http://127.0.0.1:1");
  ASSERT_TRUE(down) << down.error().message();
  EXPECT_FALSE(down->authenticated);
  EXPECT_EQ(down->base_url, "http://127.0.0.1:1/api/v1");
  EXPECT_THAT(down->message, HasSubstr("não foi possível conectar"));
  EXPECT_EQ(down->session_path, session_path);

  Session stored = *LoadSession(environment);
  // The client's Logout revokes the refresh token at the service but does not touch the file. The
  // file therefore still looks complete, and only the refused refresh reveals that the session is
  // over.
  ASSERT_TRUE(client.Logout(ctx, stored));
  fake->ExpireAccessTokens();
  auto refused = LocalStatus(ctx, access, "");
  ASSERT_TRUE(refused) << refused.error().message();
  EXPECT_FALSE(refused->authenticated);
  EXPECT_EQ(refused->message, "Zelvo Cloud retornou HTTP 401: Refresh token inválido");
}

TEST_F(AccountTest, LocalStatusKeepsACorruptFile) {
  WriteAll(session_path, "{corrompido");
  auto status = LocalStatus(ctx, access, "");
  ASSERT_FALSE(status);
  EXPECT_THAT(status.error().message(), HasSubstr("sessão Zelvo Cloud inválida"));
  // A file that does not parse is reported and left byte for byte as it was, neither deleted nor
  // replaced.
  EXPECT_EQ(ReadAll(session_path), "{corrompido");
}

}  // namespace
}  // namespace zelvo::cloud
