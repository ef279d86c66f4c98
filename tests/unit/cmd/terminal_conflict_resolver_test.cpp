// The init conflict resolver: the silent answers of a non-interactive run, the
// questions asked on the terminal, the answers they map to, and the answers
// remembered for all later conflicts.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd/terminal_conflict_resolver.hpp"
#include "scripted_keyboard.hpp"
#include "ui/prompt.hpp"
#include "ui/session.hpp"

namespace zelvo::cmd {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test_support::kCtrlC;
using test_support::kDown;
using test_support::kEnter;
using test_support::RunWithKeyboard;

// Builds the typed input for moving through a menu: Times(3, kDown) is three Down presses in a
// row. A count of zero gives an empty string, which adds no key.
std::string Times(int count, const std::string& key) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += key;
  return keys;
}

// Gives each test a fresh screen over two string streams, so what was shown and what was asked can
// be read back separately. The streams must stay declared before screen_: members are built in
// declaration order and destroyed in reverse, and the session is handed the addresses of both.
class ConflictResolverTest : public ::testing::Test {
 protected:
  ConflictResolverTest() : screen_(ui::NewSession(&out_, &log_)) {}

  // The resolver gets a pointer to screen_, so it must not outlive the fixture. The project folder
  // is fixed here; tests choose conflict paths inside or outside it to control how they are
  // displayed.
  TerminalConflictResolver Resolver(bool interactive) { return TerminalConflictResolver(interactive, "/home/u/projeto", &screen_); }

  std::ostringstream out_;
  std::ostringstream log_;
  ui::Session screen_;
};

TEST_F(ConflictResolverTest, NotInteractiveTakesTheSafeAnswersSilently) {
  TerminalConflictResolver resolver = Resolver(false);
  // Both values of the flag are tried because protection must not change the silent answers: a
  // file is still kept and a folder still merged.
  for (bool is_protected : {false, true}) {
    auto file = resolver.ResolveFile("/home/u/projeto/.zelvo/config.json", is_protected);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, write::StrategyPreserve);
    auto dir = resolver.ResolveDir("/home/u/Documents/Zelvo/AI", is_protected);
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(*dir, write::StrategyMerge);
  }
  // A silent run must refuse to overwrite protected knowledge. The refusal is a value of false,
  // not an error, so the caller can carry on.
  auto confirmed = resolver.ConfirmProtected("/home/u/Documents/Zelvo/AI/Memory/patterns.md");
  ASSERT_TRUE(confirmed.has_value());
  EXPECT_FALSE(*confirmed);

  // Empty streams alone would not show that the step header was left untouched, so the title is
  // checked too.
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(log_.str(), "");
  EXPECT_EQ(screen_.CurrentStep().title, "");
  // Silent answers are given afresh each time and are not stored as an answer for later conflicts.
  EXPECT_TRUE(resolver.file_all.Empty());
  EXPECT_TRUE(resolver.dir_all.Empty());
}

// The interactive flag outranks the remembered answers. Each stored value differs from the silent
// one (replace against preserve, preserve against merge), so using it by mistake would change a
// result below.
TEST_F(ConflictResolverTest, NotInteractiveIgnoresRememberedAnswers) {
  TerminalConflictResolver resolver = Resolver(false);
  resolver.file_all = write::StrategyReplace;
  resolver.dir_all = write::StrategyPreserve;
  EXPECT_EQ(resolver.ResolveFile("/a", false).value(), write::StrategyPreserve);
  EXPECT_EQ(resolver.ResolveDir("/b", false).value(), write::StrategyMerge);
}

// A remembered answer also covers a protected file: the second call passes true and still gets
// replace with no question. Asking about protected knowledge is the separate job of
// ConfirmProtected.
TEST_F(ConflictResolverTest, RememberedAnswersAreGivenWithoutAQuestion) {
  TerminalConflictResolver resolver = Resolver(true);
  resolver.file_all = write::StrategyReplace;
  resolver.dir_all = write::StrategyPreserve;
  // Without a typed key any question would fail; none is asked.
  std::vector<Result<write::WriteStrategy>> answers;
  // The answers are collected inside the lambda and checked after it, since a failing ASSERT in
  // the lambda would leave only the lambda and let the test go on.
  ASSERT_TRUE(RunWithKeyboard("", [&] {
    answers.push_back(resolver.ResolveFile("/home/u/Documents/Zelvo/AI/START.md", false));
    answers.push_back(resolver.ResolveFile("/home/u/projeto/.zelvo/config.json", true));
    answers.push_back(resolver.ResolveDir("/home/u/Documents/Zelvo/AI", false));
  }));
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].value(), write::StrategyReplace);
  EXPECT_EQ(answers[1].value(), write::StrategyReplace);
  EXPECT_EQ(answers[2].value(), write::StrategyPreserve);
  EXPECT_EQ(out_.str(), "");
}

// One row of the option table. The strategies are held as text and compared with String(), and an
// empty remembered means that the answer applies to this one conflict only.
struct AnswerCase {
  std::string name;
  bool file;               // a file conflict, else a folder conflict
  std::string keys;        // typed at the question
  std::string strategy;    // the answer
  std::string remembered;  // fileAll (or dirAll) afterwards
};

// GoogleTest finds this overload through the namespace of AnswerCase, so it has to stay beside the
// type. A failure then prints the case name in place of the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

// Joins the screen fixture with a parameter, so each row of the table runs as a test of its own
// with new streams and nothing remembered.
class ConflictAnswerTest : public ConflictResolverTest, public ::testing::WithParamInterface<AnswerCase> {};

// Each row moves the cursor from the default and presses Enter. For a file the cursor starts on
// [I], the second option, so two Downs reach [A]: the answer is replace and file_all becomes
// replace. One Up reaches [S], which also replaces but leaves file_all empty. For a folder the
// cursor starts on [M], the first option, so [A] takes three Downs and [N] takes four.
TEST_P(ConflictAnswerTest, EachOptionMapsToItsStrategy) {
  const AnswerCase& c = GetParam();
  TerminalConflictResolver resolver = Resolver(true);
  Result<write::WriteStrategy> answer;
  ASSERT_TRUE(RunWithKeyboard(c.keys, [&] {
    answer = c.file ? resolver.ResolveFile("/home/u/projeto/AGENTS.md", false)
                    : resolver.ResolveDir("/home/u/projeto/docs", false);
  }));
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  EXPECT_EQ(answer->String(), c.strategy);
  // Picks the field that belongs to the kind of conflict asked about; the next check takes the
  // other one, which must stay empty even after an answer for all.
  EXPECT_EQ((c.file ? resolver.file_all : resolver.dir_all).String(), c.remembered);
  EXPECT_TRUE((c.file ? resolver.dir_all : resolver.file_all).Empty());  // kinds are remembered apart
}

// Options in order: file [S] [I] [R] [A] [N], default [I]; folder [M] [I] [R]
// [A] [N], default [M]. The cursor starts on the default.
INSTANTIATE_TEST_SUITE_P(
    Options, ConflictAnswerTest,
    ::testing::Values(
        AnswerCase{"FileDefaultKeeps", true, kEnter, "preserve", ""},
        AnswerCase{"FileReplace", true, std::string("\x1b[A") + kEnter, "replace", ""},
        AnswerCase{"FileRename", true, Times(1, kDown) + kEnter, "rename", ""},
        AnswerCase{"FileReplaceAll", true, Times(2, kDown) + kEnter, "replace", "replace"},
        AnswerCase{"FileKeepAll", true, Times(3, kDown) + kEnter, "preserve", "preserve"},
        AnswerCase{"DirDefaultMerges", false, kEnter, "merge", ""},
        AnswerCase{"DirKeep", false, Times(1, kDown) + kEnter, "preserve", ""},
        AnswerCase{"DirRename", false, Times(2, kDown) + kEnter, "rename", ""},
        AnswerCase{"DirMergeAll", false, Times(3, kDown) + kEnter, "merge", "merge"},
        AnswerCase{"DirKeepAll", false, Times(4, kDown) + kEnter, "preserve", "preserve"}),
    [](const auto& info) { return info.param.name; });

// Enter accepts the default and the answer is dropped, because only the screen matters here. The
// conflict itself is written to out_, while the prompt goes to log_.
TEST_F(ConflictResolverTest, AFileQuestionShowsTheConflictOnTheInitScreen) {
  TerminalConflictResolver resolver = Resolver(true);
  ASSERT_TRUE(RunWithKeyboard(kEnter, [&] {
    (void)resolver.ResolveFile("/home/u/projeto/.zelvo/config.json", false);
  }));
  EXPECT_EQ(screen_.CurrentStep().title, "Conflito de arquivo");
  // The question does not add a step of its own: it appears as step 7 of the 8 on the init screen,
  // under a title for the conflict.
  EXPECT_EQ(screen_.CurrentStep().current, 7);
  EXPECT_EQ(screen_.CurrentStep().total, 8);
  EXPECT_THAT(out_.str(), HasSubstr("Arquivo já existe:"));
  EXPECT_THAT(out_.str(), HasSubstr(".zelvo/config.json"));
  EXPECT_THAT(out_.str(), Not(HasSubstr("/home/u/projeto")));  // shown relative to the project
  EXPECT_THAT(out_.str(), Not(HasSubstr("área de conhecimento protegido")));
  EXPECT_THAT(log_.str(), HasSubstr("O que deseja fazer?"));
}

// The path lies outside /home/u/projeto, so it cannot be shortened and is shown whole. The warning
// appears because the caller passed true, and its wording agrees with a folder.
TEST_F(ConflictResolverTest, AProtectedFolderOutsideTheProjectIsShownAbsolute) {
  TerminalConflictResolver resolver = Resolver(true);
  ASSERT_TRUE(RunWithKeyboard(kEnter, [&] {
    (void)resolver.ResolveDir("/home/u/Documents/Zelvo/AI/Memory", true);
  }));
  EXPECT_EQ(screen_.CurrentStep().title, "Conflito de pasta");
  EXPECT_THAT(out_.str(), HasSubstr("Pasta já existe:"));
  EXPECT_THAT(out_.str(), HasSubstr("/home/u/Documents/Zelvo/AI/Memory"));
  EXPECT_THAT(out_.str(), HasSubstr("Esta pasta está em uma área de conhecimento protegido."));
}

// The counterpart for a file: the same warning, worded for a file. The flag comes from the caller,
// so this test covers the display and not how a path is found to be protected.
TEST_F(ConflictResolverTest, AProtectedFileSaysSo) {
  TerminalConflictResolver resolver = Resolver(true);
  ASSERT_TRUE(RunWithKeyboard(kEnter, [&] {
    (void)resolver.ResolveFile("/home/u/Documents/Zelvo/AI/Memory/errors.md", true);
  }));
  EXPECT_THAT(out_.str(), HasSubstr("Este arquivo está em uma área de conhecimento protegido."));
  EXPECT_THAT(out_.str(), HasSubstr("/home/u/Documents/Zelvo/AI/Memory/errors.md"));
}

// Answers for all files and for all folders are independent, so silencing one kind must leave the
// other asking.
TEST_F(ConflictResolverTest, KeepAllForFilesStillAsksAboutFolders) {
  TerminalConflictResolver resolver = Resolver(true);
  std::vector<Result<write::WriteStrategy>> answers;
  // [N] for the first file; the second file is not asked; the folder takes
  // the typed Enter (its default, merge).
  ASSERT_TRUE(RunWithKeyboard(Times(3, kDown) + kEnter + kEnter, [&] {
    // This call uses three Downs and the first Enter. If the second file were asked as well, it
    // would take the last Enter and leave the folder question without a key.
    answers.push_back(resolver.ResolveFile("/home/u/projeto/a.md", false));
    answers.push_back(resolver.ResolveFile("/home/u/projeto/b.md", false));
    answers.push_back(resolver.ResolveDir("/home/u/projeto/docs", false));
  }));
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].value(), write::StrategyPreserve);
  EXPECT_EQ(answers[1].value(), write::StrategyPreserve);
  EXPECT_EQ(answers[2].value(), write::StrategyMerge);
  EXPECT_EQ(resolver.file_all, write::StrategyPreserve);
  EXPECT_TRUE(resolver.dir_all.Empty());
}

// Three Downs from [M] reach [A], and Enter uses up the last typed key. The two later folders can
// therefore be answered only from dir_all, and the last shows that a protected folder is covered
// too.
TEST_F(ConflictResolverTest, MergeAllForFoldersStopsTheFolderQuestions) {
  TerminalConflictResolver resolver = Resolver(true);
  std::vector<Result<write::WriteStrategy>> answers;
  ASSERT_TRUE(RunWithKeyboard(Times(3, kDown) + kEnter, [&] {
    answers.push_back(resolver.ResolveDir("/home/u/Documents/Zelvo", false));
    answers.push_back(resolver.ResolveDir("/home/u/Documents/Zelvo/AI", false));
    answers.push_back(resolver.ResolveDir("/home/u/Documents/Zelvo/AI/Memory", true));
  }));
  ASSERT_EQ(answers.size(), 3u);
  for (const auto& answer : answers) EXPECT_EQ(answer.value(), write::StrategyMerge);
}

// One row of the confirmation table: the keys typed and the yes or no they must produce.
struct ConfirmCase {
  std::string name;
  std::string keys;
  bool confirmed;
};

void PrintTo(const ConfirmCase& c, std::ostream* out) { *out << c.name; }

// Runs each confirmation row on its own screen, so the text and step checked below come from that
// one question.
class ProtectedConfirmTest : public ConflictResolverTest, public ::testing::WithParamInterface<ConfirmCase> {};

// The result has three outcomes: true to overwrite, false to keep, and an error when the question
// could not be answered. A refusal is therefore checked as a value, after has_value().
TEST_P(ProtectedConfirmTest, AsksBeforeOverwritingKnowledge) {
  const ConfirmCase& c = GetParam();
  TerminalConflictResolver resolver = Resolver(true);
  Result<bool> confirmed;
  ASSERT_TRUE(RunWithKeyboard(c.keys, [&] {
    confirmed = resolver.ConfirmProtected("/home/u/projeto/Knowledge/dominio.md");
  }));
  ASSERT_TRUE(confirmed.has_value()) << confirmed.error().message();
  EXPECT_EQ(*confirmed, c.confirmed);
  // The confirmation shares step 7 of 8 with the conflict questions but has its own title, so the
  // init progress does not move.
  EXPECT_EQ(screen_.CurrentStep().title, "Conhecimento protegido");
  EXPECT_EQ(screen_.CurrentStep().current, 7);
  EXPECT_EQ(screen_.CurrentStep().total, 8);
  for (const char* line : {"ATENÇÃO", "Você está prestes a sobrescrever conhecimento existente.",
                           "Essa ação pode causar perda de memória e documentação.", "Knowledge/dominio.md"}) {
    EXPECT_THAT(out_.str(), HasSubstr(line));
  }
  EXPECT_THAT(log_.str(), HasSubstr("Deseja continuar?"));
}

// A bare Enter must refuse, so overwriting knowledge takes a deliberate "s". The explicit "n"
// gives the same result as the default.
INSTANTIATE_TEST_SUITE_P(Answers, ProtectedConfirmTest,
                         ::testing::Values(ConfirmCase{"DefaultRefuses", kEnter, false},
                                           ConfirmCase{"Yes", std::string("s") + kEnter, true},
                                           ConfirmCase{"No", std::string("n") + kEnter, false}),
                         [](const auto& info) { return info.param.name; });

// One Ctrl-C is typed for each of the three questions. An interruption must come back as an error,
// because treating it as the default would let init continue after the user asked to stop.
TEST_F(ConflictResolverTest, AnInterruptedQuestionIsAnErrorAndRemembersNothing) {
  TerminalConflictResolver resolver = Resolver(true);
  Result<write::WriteStrategy> file;
  Result<write::WriteStrategy> dir;
  Result<bool> confirmed;
  ASSERT_TRUE(RunWithKeyboard(std::string(kCtrlC) + kCtrlC + kCtrlC, [&] {
    file = resolver.ResolveFile("/home/u/projeto/a.md", false);
    dir = resolver.ResolveDir("/home/u/projeto/docs", false);
    confirmed = resolver.ConfirmProtected("/home/u/projeto/Knowledge/a.md");
  }));
  ASSERT_FALSE(file.has_value());
  // Comparing with ui::ErrInterrupted, and not with a message, shows that callers can tell a stop
  // by the user from other failures.
  EXPECT_TRUE(Is(file.error(), ui::ErrInterrupted));
  ASSERT_FALSE(dir.has_value());
  EXPECT_TRUE(Is(dir.error(), ui::ErrInterrupted));
  ASSERT_FALSE(confirmed.has_value());
  EXPECT_TRUE(Is(confirmed.error(), ui::ErrInterrupted));
  // An interrupted question must not leave a half-chosen answer that would silence the next one.
  EXPECT_TRUE(resolver.file_all.Empty());
  EXPECT_TRUE(resolver.dir_all.Empty());
}

// One row of the display table. When shown equals path, the path must appear just as it was
// received.
struct DisplayCase {
  std::string name;
  std::string project;
  std::string path;
  std::string shown;
};

void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.name; }

// Needs no shared screen fixture because the project folder changes from row to row, so each test
// builds its own session and resolver.
class DisplayPathTest : public ::testing::TestWithParam<DisplayCase> {};

// The path a question shows, read back from the screen.
TEST_P(DisplayPathTest, RelativeInsideTheProjectAsReceivedOutside) {
  const DisplayCase& c = GetParam();
  std::ostringstream out;
  // The log stream is null here, so the path is read from out alone, where the conflict is
  // described.
  ui::Session screen = ui::NewSession(&out, nullptr);
  TerminalConflictResolver resolver(true, c.project, &screen);
  ASSERT_TRUE(RunWithKeyboard(kEnter, [&] { (void)resolver.ResolveFile(c.path, false); }));
  EXPECT_THAT(out.str(), HasSubstr("Arquivo já existe:"));
  const std::string screen_text = out.str();
  const auto at = screen_text.find("Arquivo já existe:");
  // Searching from the heading onwards ties the path to this question and not to text printed
  // before it.
  EXPECT_THAT(screen_text.substr(at), HasSubstr(c.shown));
  // The substring check alone would also accept an unshortened path, since "docs/a.md" is the tail
  // of the full one. For shortened rows the full path must therefore be missing from the whole
  // screen.
  if (c.shown != c.path) {
    EXPECT_THAT(screen_text, Not(HasSubstr(c.path)));
  }
}

// UncleanProject has a trailing slash, a double slash and a "./", so both paths must be normalised
// before they are compared. SiblingWithSamePrefix starts with the same characters as the project
// but is another folder, so the comparison must go by whole path components. A relative path is
// shortened only against a relative project; against an absolute one it stays as given.
INSTANTIATE_TEST_SUITE_P(
    Paths, DisplayPathTest,
    ::testing::Values(DisplayCase{"Inside", "/home/u/projeto", "/home/u/projeto/.zelvo/config.json", ".zelvo/config.json"},
                      DisplayCase{"UncleanProject", "/home/u/projeto/", "/home/u//projeto/./docs/a.md", "docs/a.md"},
                      DisplayCase{"Outside", "/home/u/projeto", "/home/u/Documents/Zelvo/AI/START.md",
                                  "/home/u/Documents/Zelvo/AI/START.md"},
                      DisplayCase{"SiblingWithSamePrefix", "/home/u/projeto", "/home/u/projeto-b/a.md",
                                  "/home/u/projeto-b/a.md"},
                      DisplayCase{"RelativeInsideRelative", "proj", "proj/a.md", "a.md"},
                      DisplayCase{"RelativeAgainstAbsolute", "/home/u/projeto", "docs/a.md", "docs/a.md"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zelvo::cmd
