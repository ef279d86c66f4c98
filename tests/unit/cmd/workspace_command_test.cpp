// workspace list runs in-process against an in-process cloud.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/files.hpp"
#include "../support/scoped_env.hpp"
#include "cloud/session_store.hpp"
#include "cmd/workspace.hpp"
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

// Each test starts logged in, with the session on disk and the same cloud still holding its
// tokens. The members depend on each other in order: session_path is built from home, and
// environment from both.
class WorkspaceCommandTest : public ::testing::Test {
 protected:
  // Uses its own FakeEdges, gone when SetUp ends, so the login request is not counted in the
  // exchanges a test inspects. Afterwards the cloud is at its first token pair.
  void SetUp() override {
    // A logged-in session, as `zelvo login` leaves it.
    FakeEdges login(cloud.Handler(), environment);
    auto session = cloud::NewClient(login.Get().Cloud(), "http://nuvem.test")
                       .Login(*login.context, TinyCloud::kEmail, TinyCloud::kPassword);
    ASSERT_TRUE(session);
    ASSERT_TRUE(cloud::SaveSession(environment, *session));
  }

  TempFolder home{"workspace-command"};
  std::string session_path = home.path() + "/cloud-session.json";
  edges::Environment environment{edges::Environment::Variables{{"HOME", home.path()}, {"ZELVO_CLOUD_SESSION_FILE", session_path}}};
  TinyCloud cloud;
};

TEST_F(WorkspaceCommandTest, ListPrintsTheWorkspacesWithoutTheirControlCharacters) {
  // The name carries a colour sequence and a newline, which could repaint the terminal or fake an
  // extra line of the list.
  cloud.workspaces.push_back({{"id", "w2"}, {"name", "Mal\x1b[31mvado\nlinha"}, {"role", "viewer"}, {"slug", "m"}});
  FakeEdges fakes(cloud.Handler(), environment);
  auto listed = RunWorkspaceList(fakes.Get(), WorkspaceOptions{});
  ASSERT_TRUE(listed) << listed.error().message();
  const std::string out = fakes.out.str();
  EXPECT_THAT(out, HasSubstr("Workspaces\n"));
  EXPECT_THAT(out, HasSubstr("- Time (w1) papel=owner slug=time\n"));
  EXPECT_THAT(out, Not(HasSubstr("\x1b[31m")));
  EXPECT_THAT(out, Not(HasSubstr("\nlinha")));
  // A single exchange shows that the stored token was accepted at once, with no refresh or second
  // login.
  ASSERT_EQ(fakes.transport->Exchanges().size(), 1u);
  EXPECT_EQ(fakes.transport->Exchanges()[0].request.url, "http://nuvem.test/api/v1/workspaces");
}

// With the access token gone, the cloud refuses the list until "renovacao-1" has been exchanged
// for the second pair, so a successful listing proves that a refresh took place.
TEST_F(WorkspaceCommandTest, ARefreshedSessionIsStored) {
  cloud.ExpireAccessToken();
  FakeEdges fakes(cloud.Handler(), environment);
  ASSERT_TRUE(RunWorkspaceList(fakes.Get(), WorkspaceOptions{}));
  EXPECT_THAT(fakes.out.str(), HasSubstr("- Time (w1)"));
  // The cloud no longer accepts "renovacao-1". Had the new token stayed in memory only, the next
  // command would find a dead session on disk.
  EXPECT_THAT(ReadAll(session_path), HasSubstr("renovacao-2")) << "the spent refresh token is replaced on disk";
  EXPECT_EQ(fakes.err.str(), "");
}

TEST_F(WorkspaceCommandTest, WithoutALoginNothingIsSent) {
  // Points the session file at a name never created, while the session saved by SetUp stays where
  // it was. The command must stop at the missing session before it contacts the cloud.
  FakeEdges fakes(cloud.Handler(), environment.With("ZELVO_CLOUD_SESSION_FILE", home.path() + "/nenhuma.json"));
  auto listed = RunWorkspaceList(fakes.Get(), WorkspaceOptions{});
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(), "login Zelvo Cloud obrigatório; execute `zelvo login` antes de usar Workspace");
  EXPECT_TRUE(fakes.transport->Exchanges().empty());
}

}  // namespace
}  // namespace zelvo::cmd
