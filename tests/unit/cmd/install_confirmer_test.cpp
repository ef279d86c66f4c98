// The confirmation asked before each installation: the plan lines, the
// automatic answer of --yes, the question of an interactive run and the
// refusal of a run that cannot ask.
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd/install_confirmer.hpp"
#include "scripted_keyboard.hpp"
#include "ui/prompt.hpp"
#include "ui/session.hpp"

namespace zelvo::cmd {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using test_support::kCtrlC;
using test_support::kEnter;
using test_support::RunWithKeyboard;

// A plan with several commands, elevated permissions and no notes. The fields are filled by
// position: tool, method, commands, whether administrator rights may be needed, notes.
installer::InstallPlan NodePlan() {
  return {"Node.js", "Apt", {"sudo apt-get update", "sudo apt-get install -y nodejs npm"}, true, {}};
}

// The counterpart of NodePlan: a single command, the current user's permissions and one note, so
// between them the two plans reach both permission lines.
installer::InstallPlan CodexPlan() {
  return {"Codex CLI", "npm global", {"npm install -g @openai/codex"}, false,
          {"Instala o pacote oficial do Codex CLI via npm."}};
}

TEST(InstallPlanDetailsTest, LinesOfEachKindOfPlan) {
  EXPECT_THAT(InstallPlanDetails(NodePlan()),
              ElementsAre("Instalação necessária:", "- Ferramenta: Node.js", "- Método: Apt",
                          "- Permissões: pode exigir administrador/sudo", "- Comandos/ações:",
                          "  sudo apt-get update", "  sudo apt-get install -y nodejs npm"));
  EXPECT_THAT(InstallPlanDetails(CodexPlan()),
              ElementsAre("Instalação necessária:", "- Ferramenta: Codex CLI", "- Método: npm global",
                          "- Permissões: usuário atual", "- Comandos/ações:", "  npm install -g @openai/codex",
                          "- Instala o pacote oficial do Codex CLI via npm."));
  // Two notes and no commands. The notes must follow the permissions directly, each on its own
  // line with a dash.
  installer::InstallPlan bare{"Ferramenta", "manual", {}, false, {"primeira nota", "segunda nota"}};
  EXPECT_THAT(InstallPlanDetails(bare),
              ElementsAre("Instalação necessária:", "- Ferramenta: Ferramenta", "- Método: manual",
                          "- Permissões: usuário atual", "- primeira nota", "- segunda nota"))
      << "no commands heading without commands";
}

// The session draws on out_ and logs to log_, so a test can tell what was shown from what was
// recorded.
class InstallConfirmerTest : public ::testing::Test {
 protected:
  InstallConfirmerTest() : screen_(ui::NewSession(&out_, &log_)) {}

  // The session is given the addresses of both streams, so they are declared before it: members
  // are built in this order and destroyed in reverse.
  std::ostringstream out_;
  std::ostringstream log_;
  ui::Session screen_;
};

TEST_F(InstallConfirmerTest, YesAcceptsAndDrawsThePlanOnStepSeven) {
  // The arguments are whether the run is interactive, whether --yes was given, and the session to
  // draw on, which may be null.
  auto confirm = NewInstallConfirmer(false, true, &screen_);
  auto answer = confirm(NodePlan());
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  EXPECT_TRUE(*answer);
  // Drawing the plan also moves the session to step 7 of 8, with the tool's name as its title.
  EXPECT_EQ(screen_.CurrentStep().current, 7);
  EXPECT_EQ(screen_.CurrentStep().total, 8);
  EXPECT_EQ(screen_.CurrentStep().title, "Node.js");
  // The text spans the end of the plan, the blank line and the notice, so it checks their order as
  // well as their presence.
  EXPECT_THAT(out_.str(), HasSubstr("  sudo apt-get install -y nodejs npm\n\nConfirmação automática aplicada por "
                                    "--yes.\n"));
  EXPECT_EQ(log_.str(), "") << "the plan is drawn, not logged";
}

TEST_F(InstallConfirmerTest, YesWinsOverInteractive) {
  // No keyboard: a question would fail for want of a terminal.
  auto confirm = NewInstallConfirmer(true, true, &screen_);
  auto answer = confirm(CodexPlan());
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  EXPECT_TRUE(*answer);
}

TEST_F(InstallConfirmerTest, YesWithoutSessionPrintsThePlanOnStandardOutput) {
  auto confirm = NewInstallConfirmer(false, true, nullptr);
  ::testing::internal::CaptureStdout();
  auto answer = confirm(CodexPlan());
  // The capture ends before the assertions, so a failure message is not swallowed by it. Without a
  // session the plan must still be shown in full, with a line end after each detail.
  std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(*answer);
  EXPECT_EQ(printed,
            "Instalação necessária:\n- Ferramenta: Codex CLI\n- Método: npm global\n- Permissões: usuário atual\n"
            "- Comandos/ações:\n  npm install -g @openai/codex\n- Instala o pacote oficial do Codex CLI via npm.\n"
            "\nConfirmação automática aplicada por --yes.\n");
}

// The plan is drawn even though the answer is a refusal, so the user can see what would have been
// installed. The refusal is an error and not a plain false, which is kept for a user who said no.
TEST_F(InstallConfirmerTest, CannotAskShowsThePlanAndRefusesByName) {
  auto confirm = NewInstallConfirmer(false, false, &screen_);
  auto answer = confirm(CodexPlan());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().message(), "confirmação interativa indisponível para instalar Codex CLI");
  EXPECT_EQ(screen_.CurrentStep().title, "Codex CLI");
  EXPECT_THAT(out_.str(), HasSubstr("- Ferramenta: Codex CLI\n"));
  EXPECT_THAT(out_.str(), Not(HasSubstr("Confirmação automática")));

  // The same refusal has to work with no session to draw on.
  auto bare = NewInstallConfirmer(false, false, nullptr);
  auto refused = bare(NodePlan());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "confirmação interativa indisponível para instalar Node.js");
}

TEST_F(InstallConfirmerTest, InteractiveAsksWithThePlanAsDetails) {
  struct Case {
    std::string keys;
    bool accepted;
  };
  // Enter alone accepts, so yes is the default answer. The std::string around "n" is needed
  // because kEnter is a plain pointer, and two pointers cannot be added.
  for (const Case& c : {Case{kEnter, true}, Case{std::string("n") + kEnter, false}, Case{"sim\r", true}}) {
    // Each case has its own streams and session, so the output of an earlier case cannot satisfy
    // the checks of a later one.
    std::ostringstream out;
    std::ostringstream log;
    ui::Session screen = ui::NewSession(&out, &log);
    // Starts as a failure, so a body that never stored an answer is caught by the check after the
    // run.
    Result<bool> answer = Fail("não perguntou");
    // The body only stores the answer, and the assertions wait until standard output is back in
    // place.
    ASSERT_TRUE(RunWithKeyboard(c.keys, [&] { answer = NewInstallConfirmer(true, false, &screen)(CodexPlan()); }));
    ASSERT_TRUE(answer.has_value()) << answer.error().message();
    EXPECT_EQ(*answer, c.accepted) << c.keys;
    EXPECT_EQ(screen.CurrentStep().title, "Codex CLI");
    EXPECT_THAT(out.str(), HasSubstr("  npm install -g @openai/codex\n"));
    EXPECT_THAT(log.str(), HasSubstr("Pergunta confirmação: Prosseguir com esta instalação?"));
  }
}

TEST_F(InstallConfirmerTest, InterruptedQuestionIsAnError) {
  // Starts as an accepted answer, so the test passes only if the interrupted question replaces it
  // with an error.
  Result<bool> answer = true;
  ASSERT_TRUE(RunWithKeyboard(kCtrlC, [&] { answer = NewInstallConfirmer(true, false, &screen_)(NodePlan()); }));
  ASSERT_FALSE(answer.has_value());
  // The particular error matters: it lets a caller tell Ctrl+C from a prompt that failed for
  // another reason.
  EXPECT_TRUE(Is(answer.error(), ui::ErrInterrupted)) << answer.error().message();
}

TEST_F(InstallConfirmerTest, InteractiveWithoutSessionPrintsThePlanThenAsks) {
  Result<bool> answer = Fail("não perguntou");
  // Without a session the plan goes to standard output, which is the pseudo-terminal here and is
  // read only to be discarded. The test can therefore check the answer but not the text.
  ASSERT_TRUE(RunWithKeyboard(std::string("n") + kEnter, [&] {
    answer = NewInstallConfirmer(true, false, nullptr)(NodePlan());
  }));
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  EXPECT_FALSE(*answer);
}

}  // namespace
}  // namespace zelvo::cmd
