/*
 * Checks command lookup and two ways of running a program, again with real processes.
 * ResolveCommand and CommandExists search PATH, a Runner relays a program's streams to writers,
 * and RunOutput returns trimmed standard output and adds standard error to a failure.
 * SearchPathTest builds folders of tiny scripts and points PATH and the current folder at them;
 * both belong to the whole process, so TearDown puts them back. The other tests find sh and sleep
 * through the PATH they were started with.
 */
#include "edges/runner.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "env_override.hpp"
#include "utils/command_lookup.hpp"
#include "utils/process.hpp"

namespace zelvo::utils {
namespace {

using zelvo::utils::testing::EnvOverride;
using zelvo::utils::testing::TempFolder;

// The stream is a temporary that closes at the end of its statement, so the script is complete
// before it is run; Linux refuses to execute a file still open for writing. chmod sets the exact
// mode whatever the umask, and 0644 gives a file that exists but is no program.
void WriteScript(const std::string& path, const std::string& body, mode_t mode = 0755) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), mode);
}

// Three folders for the search path: two with programs, one relative entry.
class SearchPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    first_ = root_ / "first";
    second_ = root_ / "second";
    std::filesystem::create_directories(first_ + "/folder");
    std::filesystem::create_directories(second_);
    std::filesystem::create_directories(root_ / "cwd/relative");
    // Both folders hold a "tool", and the word it prints tells which one ran.
    WriteScript(first_ + "/tool", "echo primeiro");
    WriteScript(second_ + "/tool", "echo segundo");
    WriteScript(second_ + "/only-second", "echo \"args:$*\"; echo aviso >&2");
    WriteScript(first_ + "/data", "echo dados", 0644);
    WriteScript(root_ / "cwd/relative/hidden", "echo escondido");
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(root_ / "cwd");
    // Begins with a relative entry and an empty one, which shells take as the current folder. The
    // system folders come last, so they cannot shadow the test's own programs.
    path_.emplace("PATH", "relative::" + first_ + ":" + second_ + ":/usr/bin:/bin");
  }
  void TearDown() override {
    // The current folder lies inside root_, so the process must leave it before that member is
    // destroyed, which happens after TearDown.
    path_.reset();
    std::filesystem::current_path(previous_dir_);
  }

  TempFolder root_{"zelvo-runner"};
  std::string first_, second_;
  std::filesystem::path previous_dir_;
  // Optional because the override can start only once SetUp knows the folder names, and must end
  // in TearDown.
  std::optional<EnvOverride> path_;
};

TEST_F(SearchPathTest, ResolveCommandTakesTheFirstExecutableFile) {
  EXPECT_EQ(ResolveCommand("tool"), first_ + "/tool");
  EXPECT_EQ(ResolveCommand("only-second"), second_ + "/only-second");
  EXPECT_EQ(ResolveCommand("data"), std::nullopt) << "not executable";
  EXPECT_EQ(ResolveCommand("folder"), std::nullopt) << "a folder is not a program";
  // From the current folder, relative/hidden exists and is executable, so only the skipping of
  // relative entries explains the empty result.
  EXPECT_EQ(ResolveCommand("hidden"), std::nullopt) << "relative entries of PATH are skipped";
  EXPECT_EQ(ResolveCommand("missing"), std::nullopt);
  EXPECT_EQ(ResolveCommand(""), std::nullopt);
  EXPECT_TRUE(CommandExists("tool"));
  EXPECT_FALSE(CommandExists("data"));
}

// A slash bypasses PATH and the name comes back as given, even a relative one, but it must still
// be an executable file and not a folder.
TEST_F(SearchPathTest, ResolveCommandChecksNamesWithASlashDirectly) {
  EXPECT_EQ(ResolveCommand(second_ + "/tool"), second_ + "/tool");
  EXPECT_EQ(ResolveCommand("relative/hidden"), "relative/hidden");
  EXPECT_EQ(ResolveCommand(first_ + "/data"), std::nullopt);
  EXPECT_EQ(ResolveCommand(first_ + "/folder"), std::nullopt);
  EXPECT_EQ(ResolveCommand(first_ + "/missing"), std::nullopt);
}

TEST_F(SearchPathTest, ResolveCommandFindsNothingWithoutSearchPath) {
  // Hides the fixture's PATH for this test and is destroyed before TearDown, so the two overrides
  // unwind in reverse order.
  EnvOverride no_path("PATH", std::nullopt);
  EXPECT_EQ(ResolveCommand("tool"), std::nullopt);
}

TEST_F(SearchPathTest, RunRelaysBothStreamsToTheWriters) {
  std::ostringstream out, err;
  edges::Runner runner = edges::NewRunner(edges::SystemProcessRunner(), &out, &err);
  auto ran = runner.Run(Context::Background(), "only-second", {"a", "b c"});
  ASSERT_TRUE(ran) << ran.error().message();
  EXPECT_EQ(out.str(), "args:a b c\n");
  EXPECT_EQ(err.str(), "aviso\n");
}

TEST_F(SearchPathTest, RunUsesTheSearchPathOrderAndAbsoluteNamesAsGiven) {
  std::ostringstream out;
  edges::Runner runner = edges::NewRunner(edges::SystemProcessRunner(), &out, nullptr);
  ASSERT_TRUE(runner.Run(Context::Background(), "tool", {}));
  // The full path reaches the second copy, which the search would not return while the first
  // exists.
  ASSERT_TRUE(runner.Run(Context::Background(), second_ + "/tool", {}));
  EXPECT_EQ(out.str(), "primeiro\nsegundo\n");
}

TEST_F(SearchPathTest, RunReportsAMissingProgram) {
  edges::Runner runner = edges::NewRunner(edges::SystemProcessRunner(), nullptr, nullptr);
  // "data" exists without execute permission and is reported just like a name that is not there.
  auto ran = runner.Run(Context::Background(), "data", {});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message(), "exec: \"data\": executable file not found in $PATH");
}

TEST(Runner, SharesOneWriterBetweenBothStreams) {
  std::ostringstream both;
  edges::Runner runner = edges::NewRunner(edges::SystemProcessRunner(), &both, &both);
  ASSERT_TRUE(runner.Run(Context::Background(), "sh", {"-c", "echo um; echo dois >&2; echo tres"}));
  std::string text = both.str();
  for (const char* word : {"um\n", "dois\n", "tres\n"}) EXPECT_NE(text.find(word), std::string::npos) << word;
  // Every word was found and the total is 13 bytes (3 + 5 + 5), so nothing was written twice.
  EXPECT_EQ(text.size(), std::string("um\ndois\ntres\n").size());
  // Only the order within standard output is checked; the line from standard error may land
  // anywhere.
  EXPECT_LT(text.find("um\n"), text.find("tres\n"));
}

TEST(Runner, GivesTheNullDeviceAsInputAndFailsOnNonZeroExit) {
  std::ostringstream out;
  edges::Runner runner = edges::NewRunner(edges::SystemProcessRunner(), &out, nullptr);
  auto ran = runner.Run(Context::Background(), "/bin/sh", {"-c", "cat; echo lido; exit 2"});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message(), "exit status 2");
  // Output written before the failing exit still reaches the writer.
  EXPECT_EQ(out.str(), "lido\n");
}

TEST(Runner, CancellingTheContextStopsTheRun) {
  auto context = Context::Background();
  context->Cancel();
  edges::Runner runner = edges::NewRunner(edges::SystemProcessRunner(), nullptr, nullptr);
  auto ran = runner.Run(context, "sleep", {"100"});
  ASSERT_FALSE(ran);
  EXPECT_TRUE(Is(ran.error(), ErrCancelled));
}

TEST(RunOutput, ATimeLimitEndsAHungProgram) {
  const auto started = std::chrono::steady_clock::now();
  // The shell starts a child of its own that holds the output pipe open.
  auto result = edges::RunOutput(*edges::SystemProcessRunner(), Context::Background(), "sh",
                                 {"-c", "sleep 30 & sleep 30"}, std::chrono::milliseconds(300));
  // Both the foreground sleep and the background one holding the pipe would last 30 s, so the
  // limit must end the wait for each of them.
  ASSERT_FALSE(result.status);
  EXPECT_THAT(result.status.error().message(), ::testing::MatchesRegex("tempo esgotado: .*sh não terminou em 300 ms"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(edges::kVersionProbeLimit, std::chrono::seconds(20));
}

TEST(RunOutput, ReturnsTheTrimmedStandardOutput) {
  auto result = edges::RunOutput(*edges::SystemProcessRunner(), Context::Background(), "sh",
                                 {"-c", "printf '  \\n resultado final \\n\\n'; echo ruído >&2"});
  ASSERT_TRUE(result.status) << result.status.error().message();
  // Blanks and newlines go only at the two ends, and the noise on standard error stays out of the
  // output.
  EXPECT_EQ(result.output, "resultado final");
}

TEST(RunOutput, AddsTheStandardErrorToAFailure) {
  auto result = edges::RunOutput(*edges::SystemProcessRunner(), Context::Background(), "sh",
                                 {"-c", "echo ' saída '; echo '  falhou feio \n' >&2; exit 2"});
  ASSERT_FALSE(result.status);
  // The output is returned on failure too, trimmed in the same way.
  EXPECT_EQ(result.output, "saída");
  const Error& error = result.status.error();
  EXPECT_EQ(error.message(), "exit status 2: falhou feio");
  // The longer message wraps the original error, which stays reachable as the cause. The
  // ProcessExit payload is found from the outer error as well, so callers can read code 2 without
  // parsing text.
  ASSERT_NE(error.cause(), nullptr);
  EXPECT_EQ(error.cause()->message(), "exit status 2");
  const ProcessExit* exit = PayloadOf<ProcessExit>(error);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->code, 2);
}

TEST(RunOutput, KeepsTheBareErrorWhenStandardErrorIsBlank) {
  auto result = edges::RunOutput(*edges::SystemProcessRunner(), Context::Background(), "sh",
                                 {"-c", "echo parcial; echo '   ' >&2; exit 1"});
  ASSERT_FALSE(result.status);
  EXPECT_EQ(result.output, "parcial");
  // Standard error trims to nothing, so no colon and empty text are appended.
  EXPECT_EQ(result.status.error().message(), "exit status 1");
}

TEST(RunOutput, ReportsAMissingProgram) {
  auto result = edges::RunOutput(*edges::SystemProcessRunner(), Context::Background(), "zelvo-programa-que-nao-existe",
                                 {"--version"});
  ASSERT_FALSE(result.status);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.status.error().message(),
            "exec: \"zelvo-programa-que-nao-existe\": executable file not found in $PATH");
}

TEST(RunOutput, KeepsAPercentWInStandardErrorAsText) {
  auto result = edges::RunOutput(*edges::SystemProcessRunner(), Context::Background(), "sh",
                                 {"-c", "echo 'uso: %w %s' >&2; exit 1"});
  ASSERT_FALSE(result.status);
  // The child's text must not be treated as a format string, or its percent signs would be
  // expanded or lost.
  EXPECT_EQ(result.status.error().message(), "exit status 1: uso: %w %s");
}

}  // namespace
}  // namespace zelvo::utils
