// login, account and logout run in-process against an in-process cloud:
// what they print, the session file they keep, and what they send.
#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/files.hpp"
#include "../support/scoped_env.hpp"
#include "cmd/account.hpp"
#include "fake_edges.hpp"
#include "tiny_cloud.hpp"

namespace zelvo::cmd {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::FakeEdges;
using testing::TinyCloud;
using zelvo::testing::ReadAll;
using zelvo::testing::TempFolder;

// Only the host; the command adds /api/v1 itself, as the printed address and the request URLs
// show.
constexpr const char* kService = "http://nuvem.test";

// Each test has its own home folder, session path and cloud. Commands share nothing else, so what
// one of them knows about an earlier one comes from the session file or from the cloud's state.
class AccountCommandTest : public ::testing::Test {
 protected:
  // HOME and the session path reach the command as explicit variables, so the session is kept
  // inside the temporary folder.
  edges::Environment Environment() const {
    return edges::Environment(edges::Environment::Variables{{"HOME", home.path()}, {"ZELVO_CLOUD_SESSION_FILE", session_path}});
  }

  // One command on fresh edges over the same cloud and folder.
  template <class Run>
  std::pair<Result<void>, std::string> RunCommand(Run run, const AccountOptions& options, const std::string& input = "") {
    FakeEdges fakes(cloud.Handler(), Environment());
    fakes.in.str(input);
    auto result = run(fakes.Get(), options);
    // The transport goes away with the edges when this function returns, so its exchanges are
    // copied out first. They are those of the latest command only.
    last_exchanges = fakes.transport->Exchanges();
    return {result, fakes.out.str()};
  }

  TempFolder home{"account-command"};
  // Built from home, which must therefore stay declared above it: members are initialised in
  // declaration order. The sessao folder does not exist yet, so login has to create it.
  std::string session_path = home.path() + "/sessao/cloud-session.json";
  TinyCloud cloud;
  std::vector<zelvo::testing::FakeHttpTransport::Exchange> last_exchanges;
};

TEST_F(AccountCommandTest, LoginStatusAndLogout) {
  AccountOptions login{.api_url = kService, .email = " ana@zelvo.dev ", .password_stdin = true};
  // Only the first line is the password, without its carriage return; the second line must be
  // ignored. The blanks around the e-mail above must not matter either.
  auto [logged_in, login_out] = RunCommand(RunLogin, login, std::string(TinyCloud::kPassword) + "\r\nresto\n");
  ASSERT_TRUE(logged_in) << logged_in.error().message();
  EXPECT_THAT(login_out, HasSubstr("Entrar no Zelvo Cloud"));
  EXPECT_THAT(login_out, HasSubstr("API: http://nuvem.test/api/v1\n"));
  EXPECT_THAT(login_out, HasSubstr("Usuário: Ana Souza <ana@zelvo.dev>\n"));
  // Login makes two requests: one trades the password for tokens, the next asks who the user is.
  ASSERT_EQ(last_exchanges.size(), 2u);
  EXPECT_EQ(last_exchanges[0].request.url, "http://nuvem.test/api/v1/auth/login");
  EXPECT_EQ(last_exchanges[1].request.url, "http://nuvem.test/api/v1/auth/me");

  // The session is the user's alone and never holds the password.
  const std::string stored = ReadAll(session_path);
  // The refresh token must be kept, since both a later refresh and the logout need it.
  EXPECT_THAT(stored, HasSubstr("renovacao-1"));
  EXPECT_THAT(stored, Not(HasSubstr(TinyCloud::kPassword)));
  // Dated by the command's clock (the fakes' stands at the epoch).
  EXPECT_THAT(stored, HasSubstr("\"updated_at\": \"" + utils::FormatRFC3339(utils::TimePoint{}) + "\""));
  struct stat info {};
  ASSERT_EQ(::stat(session_path.c_str(), &info), 0);
  // The mask leaves only the permission bits: the owner reads and writes, others get nothing.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // No address and no e-mail are given, so the command has to rely on the stored session.
  auto [status, status_out] = RunCommand(RunAccountStatus, AccountOptions{});
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_THAT(status_out, HasSubstr("Sessão local: " + session_path + "\n"));
  EXPECT_THAT(status_out, HasSubstr("Usuário: Ana Souza <ana@zelvo.dev>\n"));

  auto [logged_out, logout_out] = RunCommand(RunLogout, AccountOptions{});
  ASSERT_TRUE(logged_out) << logged_out.error().message();
  EXPECT_EQ(logout_out, "Sessão Zelvo Cloud removida.\n");
  // Logout ends the session on the service too, by sending the stored refresh token, and does not
  // merely delete the file.
  EXPECT_EQ(cloud.LoggedOut(), std::vector<std::string>{"renovacao-1"});
  EXPECT_FALSE(std::filesystem::exists(session_path));

  auto [after, after_out] = RunCommand(RunAccountStatus, AccountOptions{});
  ASSERT_TRUE(after);
  EXPECT_THAT(after_out, HasSubstr("Use `zelvo login` para entrar ou `zelvo register` para criar uma conta."));
  EXPECT_TRUE(last_exchanges.empty()) << "without a session nothing is asked of the service";
}

TEST_F(AccountCommandTest, StatusRefreshesAnExpiredTokenAndKeepsTheNewOnes) {
  AccountOptions login{.api_url = kService, .email = TinyCloud::kEmail, .password = TinyCloud::kPassword};
  ASSERT_TRUE(RunCommand(RunLogin, login).first);
  // From here the stored access token is refused, so status can only answer by trading renovacao-1
  // for new tokens. It must save them, because the next command reads the file again.
  cloud.ExpireAccessToken();

  auto [status, out] = RunCommand(RunAccountStatus, AccountOptions{});
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_THAT(out, HasSubstr("Usuário: Ana Souza"));
  EXPECT_THAT(ReadAll(session_path), HasSubstr("renovacao-2")) << "the spent refresh token is replaced on disk";
}

TEST_F(AccountCommandTest, RefusedLoginsKeepNothing) {
  // One refused login: input is what standard input holds, and error must equal the whole message,
  // not just a part of it.
  struct Case {
    std::string name;
    AccountOptions options;
    std::string input;
    std::string error;
  };
  // The cases with conflicting or missing flags still get a line of input, so an empty input
  // cannot be what stops them. The last case has valid flags and no input at all.
  const std::vector<Case> cases = {
      {"wrong password",
       {.api_url = kService, .email = TinyCloud::kEmail, .password = "errada"},
       "",
       "Zelvo Cloud retornou HTTP 401: credenciais inválidas"},
      {"both password flags",
       {.api_url = kService, .email = TinyCloud::kEmail, .password = "x", .password_stdin = true},
       "x\n",
       "use --password ou --password-stdin, não os dois"},
      {"stdin without e-mail", {.api_url = kService, .password_stdin = true}, "x\n", "--password-stdin exige --email"},
      {"empty stdin",
       {.api_url = kService, .email = TinyCloud::kEmail, .password_stdin = true},
       "",
       "--password-stdin: entrada padrão vazia; senha não informada"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    auto [result, out] = RunCommand(RunLogin, test.options, test.input);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), test.error);
    // The cases share one session path, so a file left by any of them would fail here.
    EXPECT_FALSE(std::filesystem::exists(session_path));
  }
}

}  // namespace
}  // namespace zelvo::cmd
