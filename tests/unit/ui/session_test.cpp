/*
 * Tests a session from its state to the screen and the log. The setters only store the step and
 * the status rows; the render calls then draw the banner, the stored state and their own arguments
 * as one screen, and some of them also write a stamped log line. Most tests send both outputs to
 * string streams with colours off and compare whole screens. Clearing is tested on a
 * pseudo-terminal, because it acts on the process's terminal and not on the session's stream.
 */
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/fixed_clock.hpp"
#include "terminal_capture.hpp"
#include "ui/banner.hpp"
#include "ui/session.hpp"

namespace zelvo::ui {
namespace {

using test_support::CaptureStdoutOnTerminal;
using test_support::ScopedEnv;

// The newline goes between banner lines, not after the last one, so the first "\n" of the tail
// ends the banner and the second leaves an empty line. Expected screens add one more "\n" to this
// text for the empty line below the header.
const std::string kHeader = [] {
  std::string header;
  for (std::size_t i = 0; i < BannerLines().size(); ++i) {
    if (i > 0) header += '\n';
    header += BannerLines()[i];
  }
  return header + "\n\nZelvo Ruvek\nCognitive System Bootstrapper\n";
}();

// A session writing plain text to memory.
class SessionTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared: NO_COLOR has to be set and both streams have
  // to exist before session_ is made from them. Moving session_ up would hand it the addresses of
  // streams that are not built yet.
  ScopedEnv env_{{{"NO_COLOR", "1"}}};
  std::ostringstream out_;
  std::ostringstream log_;
  Session session_ = NewSession(&out_, &log_);

  // The log lines with their time stamps removed; fails on a malformed stamp.
  std::vector<std::string> LoggedMessages() {
    // The zone may be Z or an offset such as -03:00, so the tests do not depend on the machine's
    // time zone. "2026-01-01T12:00:00Z Etapa 7 de 8" yields "Etapa 7 de 8" as the second group.
    static const std::regex kLine(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(?:Z|[+-]\d\d:\d\d)) (.*))");
    std::vector<std::string> messages;
    std::istringstream lines(log_.str());
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      EXPECT_TRUE(std::regex_match(line, match, kLine)) << "linha de log malformada: " << line;
      // EXPECT_TRUE records a failure but does not leave the helper, so a line that did not match
      // is skipped here instead of being added as an empty message.
      if (!match.empty()) messages.push_back(match[2]);
    }
    return messages;
  }
};

TEST_F(SessionTest, NewSessionStartsEmpty) {
  Session verbose = NewSession(&out_, nullptr, Options{.verbose = true});
  EXPECT_TRUE(verbose.verbose);
  EXPECT_EQ(verbose.out, &out_);
  EXPECT_EQ(verbose.log, nullptr);
  EXPECT_EQ(verbose.CurrentStep().current, 0);
  EXPECT_EQ(verbose.CurrentStep().total, 0);
  EXPECT_EQ(verbose.CurrentStep().title, "");
  EXPECT_TRUE(verbose.Status().empty());
  EXPECT_FALSE(session_.verbose);
}

// Names are trimmed before the lookup, so " Node " and "Node" are the same row. A new value keeps
// the row's position, and the table stays in the order in which the names first came.
TEST_F(SessionTest, SetStatusStoresPendingThenReplacesInPlace) {
  SetStatus(&session_, "Sistema", "linux/amd64");
  SetStatus(&session_, " Node ", "  ");
  SetStatus(&session_, "Vault", "planejado");
  ASSERT_EQ(session_.Status().size(), 3u);
  EXPECT_EQ(session_.Status()[1].name, "Node");
  EXPECT_EQ(session_.Status()[1].value, "pendente");

  SetStatus(&session_, "Node", " OK ");
  ASSERT_EQ(session_.Status().size(), 3u);
  EXPECT_EQ(session_.Status()[0].name, "Sistema");
  EXPECT_EQ(session_.Status()[1].name, "Node");
  EXPECT_EQ(session_.Status()[1].value, "OK");
  EXPECT_EQ(session_.Status()[2].name, "Vault");
}

TEST_F(SessionTest, BlankNamesChangeNothing) {
  SetStatus(&session_, "Node", "OK");
  SetStatus(&session_, "  ", "x");
  SetStatus(&session_, "", "y");
  ASSERT_EQ(session_.Status().size(), 1u);
  EXPECT_EQ(session_.Status()[0].value, "OK");
}

TEST_F(SessionTest, SetStepAndSetStatusDrawNothing) {
  SetStep(&session_, 3, 8, "Agentes");
  SetStatus(&session_, "Node", "OK");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(session_.CurrentStep().title, "Agentes");
  EXPECT_EQ(session_.CurrentStep().current, 3);
  EXPECT_EQ(session_.CurrentStep().total, 8);
}

// One empty line separates the sections, and an empty string among the details is kept as an empty
// line of its own. Drawing a step screen logs nothing.
TEST_F(SessionTest, RenderDrawsBannerStepStatusAndDetails) {
  SetStep(&session_, 3, 8, "Agentes");
  SetStatus(&session_, "Node", "OK");
  SetStatus(&session_, "Vault", "");
  Render(&session_, {"Arquivo já existe:", "", ".zelvo/config.json"});
  EXPECT_EQ(out_.str(), kHeader + "\n" + "Etapa 3/8 - Agentes\n" + "\n" +
                            "Status:\n- Node: OK\n- Vault: pendente\n" + "\n" +
                            "Arquivo já existe:\n\n.zelvo/config.json\n");
  EXPECT_EQ(log_.str(), "");
}

// The empty line after the step is written even when neither a status row nor a detail follows it.
TEST_F(SessionTest, RenderWithoutDetailsEndsAfterTheStatusTable) {
  SetStep(&session_, 0, 8, "Diagnóstico");
  Render(&session_);
  EXPECT_EQ(out_.str(), kHeader + "\nDiagnóstico\n\n");
}

TEST_F(SessionTest, LogfWritesOneStampedLinePerCall) {
  Logf(&session_, "Pergunta input: {}", "Nome do agente QA:");
  Logf(&session_, "Etapa {} de {}", 7, 8);
  EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{"Pergunta input: Nome do agente QA:", "Etapa 7 de 8"}));
  EXPECT_EQ(log_.str().back(), '\n');
}

TEST_F(SessionTest, LogLinesAreStampedByTheSessionsClock) {
  const utils::TimePoint noon = utils::Clock::from_time_t(1767268800);  // 2026-01-01 12:00 UTC
  Session stamped = NewSession(&out_, &log_, {.clock = std::make_shared<zelvo::testing::FixedClock>(noon)});
  LogLine(&stamped, "Etapa 1 de 8");
  // The expected stamp goes through the same formatter, so the comparison holds whatever zone that
  // formatter writes.
  EXPECT_EQ(log_.str(), utils::FormatRFC3339(noon) + " Etapa 1 de 8\n");
}

// This session shares out_ with the fixture but has no log. Two screens land in out_ one after the
// other, hence the searches for a part of the text instead of a full comparison.
TEST_F(SessionTest, SessionWithoutLogDrawsAndLogsNothing) {
  Session quiet = NewSession(&out_, nullptr);
  SetStatus(&quiet, "Node", "OK");
  Logf(&quiet, "ignorado {}", 1);
  RenderFinal(&quiet, "Instalação concluída", {}, "");
  Error error("falhou");
  RenderError(&quiet, &error);
  EXPECT_NE(out_.str().find("Instalação concluída\n"), std::string::npos);
  EXPECT_NE(out_.str().find("Erro\n\nfalhou\n"), std::string::npos);
  EXPECT_EQ(log_.str(), "");
}

// The final screen puts the details before the status table, the reverse of Render. Only the title
// reaches the log; details, table and question do not.
TEST_F(SessionTest, RenderFinalWithDetailsAndPrompt) {
  SetStatus(&session_, "Node", "OK");
  SetStatus(&session_, "Obsidian", "MISSING");
  RenderFinal(&session_, "Instalação concluída", {"Vault: /home/u/vault", "Runtime: Claude Code"},
              "Tudo pronto. Vamos começar?");
  EXPECT_EQ(out_.str(), kHeader + "\n" + "Instalação concluída\n" + "\n" +
                            "Vault: /home/u/vault\nRuntime: Claude Code\n" + "\n" +
                            "Status:\n- Node: OK\n- Obsidian: MISSING\n" + "\nTudo pronto. Vamos começar?\n> ");
  EXPECT_EQ(LoggedMessages(), std::vector<std::string>{"Final: Instalação concluída"});
}

// Without details their section goes together with its empty line, and a prompt of spaces counts
// as none, so the screen ends with the table.
TEST_F(SessionTest, RenderFinalWithoutDetailsAndBlankPrompt) {
  SetStatus(&session_, "Node", "OK");
  RenderFinal(&session_, "Dry-run concluído", {}, "   ");
  EXPECT_EQ(out_.str(), kHeader + "\nDry-run concluído\n\nStatus:\n- Node: OK\n");
}

TEST_F(SessionTest, RenderErrorShowsAndLogsTheMessage) {
  SetStep(&session_, 4, 8, "Vault");  // the error screen has no step line
  // Wrap puts the inner message where %w stands, and the screen and the log both show that joined
  // text.
  Error error = Wrap(Error("permissão negada"), "caminho do Vault não existe: %w");
  RenderError(&session_, &error);
  EXPECT_EQ(out_.str(), kHeader + "\nErro\n\ncaminho do Vault não existe: permissão negada\n");
  EXPECT_EQ(LoggedMessages(), std::vector<std::string>{"ERRO: caminho do Vault não existe: permissão negada"});
}

TEST_F(SessionTest, RenderErrorWithoutErrorDoesNothing) {
  RenderError(&session_, nullptr);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(log_.str(), "");
}

TEST(SessionWithoutScreen, LogsButDrawsNothing) {
  std::ostringstream log;
  Session session = NewSession(nullptr, &log);
  // Capturing the standard output shows that a session without a stream does not fall back to the
  // terminal.
  std::string screen = CaptureStdoutOnTerminal([&] {
    Render(&session, {"detalhe"});
    RenderFinal(&session, "Fim", {}, "Pergunta?");
  });
  EXPECT_EQ(screen, "");
  EXPECT_NE(log.str().find(" Final: Fim\n"), std::string::npos);
}

// The calls outside the capture have nothing to compare: they pass by returning. Only the drawing
// calls need the terminal, to show that not a byte is written.
TEST(NullSession, EveryOperationIsANoOp) {
  Error error("x");
  SetStep(nullptr, 1, 2, "t");
  SetStatus(nullptr, "Node", "OK");
  Clear(static_cast<Session*>(nullptr));
  Logf(nullptr, "nada {}", 1);
  std::string screen = CaptureStdoutOnTerminal([&] {
    Render(nullptr, {"x"});
    RenderError(static_cast<Session*>(nullptr), &error);
    RenderFinal(nullptr, "t", {"d"}, "p");
  });
  EXPECT_EQ(screen, "");
}

// Clearing goes to the process's terminal, so these run with the standard
// output on a pseudo-terminal and colours allowed.
class SessionOnTerminal : public ::testing::Test {
 protected:
  ScopedEnv env_{{{"NO_COLOR", std::nullopt}, {"TERM", "xterm-256color"}}};
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(SessionOnTerminal, EveryRedrawClearsTheScreen) {
  // The session draws to std::cout so that its text and the clear sequences reach the same
  // terminal and their order can be checked.
  Session session = NewSession(&std::cout, nullptr);
  std::string screen = CaptureStdoutOnTerminal([&] {
    Render(&session, {"um"});
    Render(&session, {"dois"});
    Clear(&session);
  });
  // Two renders and the explicit Clear make three.
  EXPECT_EQ(Occurrences(screen, "\x1b[H\x1b[2J"), 3);
  // Searching backwards from position 0 can only match at the very start, so this is a "starts
  // with" test.
  EXPECT_EQ(screen.rfind("\x1b[H\x1b[2J", 0), 0u) << "a tela é limpa antes do banner";
}

TEST_F(SessionOnTerminal, VerboseNeverClearsAndKeepsEveryRedraw) {
  Session session = NewSession(&std::cout, nullptr, Options{.verbose = true});
  Error error("falhou");
  std::string screen = CaptureStdoutOnTerminal([&] {
    Render(&session, {"primeira"});
    Render(&session, {"segunda"});
    RenderError(&session, &error);
    RenderFinal(&session, "Fim", {}, "");
    Clear(&session);
  });
  EXPECT_EQ(screen.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(screen.find("\x1b[H"), std::string::npos);
  // Render twice, RenderError and RenderFinal each draw the header once; Clear adds none.
  EXPECT_EQ(Occurrences(screen, "Zelvo Ruvek"), 4);
  EXPECT_LT(screen.find("primeira"), screen.find("segunda"));
  EXPECT_LT(screen.find("segunda"), screen.find("falhou"));
}

}  // namespace
}  // namespace zelvo::ui
