/*
 * Starts real child processes, mostly small shell scripts, through RunProcess, RunProcesses and
 * StartDetached and checks what comes back. Shell builds a ProcessSpec that captures both output
 * streams; a test then changes the fields it is about, such as folder, input, environment,
 * callbacks, context or time limit, and reads the ProcessResult. A failed run shows as a false
 * status whose error holds the message and, for a child that ended badly, a ProcessExit payload.
 * Where a script leaves a grandchild behind, it prints that pid so the test can follow or kill it.
 * Bounds on elapsed time stay well below the scripts' own sleeps, so a run that waited them out
 * would fail.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "utils/process.hpp"
#include "env_override.hpp"

namespace zelvo::utils {
namespace {

using zelvo::utils::testing::EnvOverride;
using zelvo::utils::testing::TempFolder;
using namespace std::chrono_literals;

// Equals the 10485760 spelled out in the scripts' head commands, so both must change together. It
// is far more than a pipe holds, so a writer blocks unless somebody keeps reading.
constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;

// Both streams are captured, so a test can compare stdout_text and stderr_text at once. The
// absolute program name keeps the lookup of the shell itself independent of PATH.
ProcessSpec Shell(const std::string& script) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", script};
  spec.out.capture = true;
  spec.err.capture = true;
  return spec;
}

// A process is gone once it no longer exists or is only a zombie waiting
// for whoever adopted it.
bool ProcessGone(pid_t pid) {
  // The folder under /proc disappears once the process has been reaped, so a file that cannot be
  // opened means it is gone.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold spaces or a closing parenthesis, so
  // the search runs from the end. In "42 (sleep) Z 1" the last one is at index 9 and the state
  // letter at index 11.
  auto close = content.rfind(')');
  // An empty or cut-off read counts as still running; GoneWithin simply asks again.
  return close != std::string::npos && close + 2 < content.size() && content[close + 2] == 'Z';
}

// Polls because a grandchild is not our own child and cannot be waited for with waitpid.
bool GoneWithin(pid_t pid, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ProcessGone(pid)) return true;
    std::this_thread::sleep_for(20ms);
  }
  // One last look, so a process that ended during the final sleep still counts and a limit of zero
  // still gets one check.
  return ProcessGone(pid);
}

TEST(RunProcess, RunsInTheWorkingFolder) {
  TempFolder folder("zelvo-process");
  ProcessSpec spec = Shell("pwd -P");
  spec.working_dir = folder.path();
  ProcessResult result = RunProcess(spec);
  ASSERT_TRUE(result.status) << result.status.error().message();
  // `pwd -P` prints the path with symbolic links resolved, so the expected path must be resolved
  // too, or a linked temporary folder would fail here.
  EXPECT_EQ(result.stdout_text, std::filesystem::canonical(folder.path()).string() + "\n");
  EXPECT_EQ(result.exit_code, 0);
}

TEST(RunProcess, RefusesAMissingWorkingFolder) {
  TempFolder folder("zelvo-process");
  ProcessSpec spec = Shell("touch ran");
  spec.working_dir = folder / "missing";
  ProcessResult result = RunProcess(spec);
  ASSERT_FALSE(result.status);
  EXPECT_EQ(result.status.error().message(), "chdir " + folder / "missing" + ": No such file or directory");
  // The shell never ran, so there is no exit code to report, not even a zero.
  EXPECT_FALSE(result.exit_code.has_value());
}

// cat ends only when its input does, so the return of RunProcess already proves that the pipe was
// closed. The text lacks a final newline and must come back byte for byte.
TEST(RunProcess, FeedsStandardInputAndClosesIt) {
  ProcessSpec spec = Shell("cat");
  spec.stdin_text = "primeira linha\nsegunda ação";
  ProcessResult result = RunProcess(spec);
  ASSERT_TRUE(result.status) << result.status.error().message();
  EXPECT_EQ(result.stdout_text, "primeira linha\nsegunda ação");
}

TEST(RunProcess, WithoutInputTheChildReadsTheNullDevice) {
  // With stdin_text unset, cat must meet the end of input at once; inheriting the test's own input
  // could leave it waiting on a terminal.
  ProcessResult result = RunProcess(Shell("cat; echo fim"));
  ASSERT_TRUE(result.status);
  EXPECT_EQ(result.stdout_text, "fim\n");
}

TEST(RunProcess, AppliesEnvironmentChanges) {
  EnvOverride removed("ZELVO_TEST_REMOVED", "ainda aqui");
  EnvOverride kept("ZELVO_TEST_KEPT", "herdado");
  // `${NAME-word}` gives the word only for an unset variable, not for an empty one, so "ausente"
  // proves that nullopt removes the variable instead of blanking it.
  ProcessSpec spec = Shell("echo \"$ZELVO_TEST_SET|${ZELVO_TEST_REMOVED-ausente}|$ZELVO_TEST_KEPT\"");
  spec.env["ZELVO_TEST_SET"] = "novo";
  spec.env["ZELVO_TEST_REMOVED"] = std::nullopt;
  ProcessResult result = RunProcess(spec);
  ASSERT_TRUE(result.status);
  EXPECT_EQ(result.stdout_text, "novo|ausente|herdado\n");
}

TEST(RunProcess, DeliversLinesAndPieces) {
  std::vector<std::string> lines;
  std::string pieces;
  ProcessSpec spec = Shell("printf 'a\\r\\nb\\n\\nc\\r'; printf 'erro\\n' >&2");
  spec.out.capture = false;
  spec.out.on_line = [&](std::string_view line) { lines.emplace_back(line); };
  // The pieces may be cut anywhere, so only their concatenation is compared.
  spec.out.on_data = [&](std::string_view data) { pieces.append(data); };
  ProcessResult result = RunProcess(spec);
  ASSERT_TRUE(result.status);
  // A carriage return at the end of a line is dropped, a blank line is still delivered, and so is
  // a last line without a newline. on_data sees the same bytes untouched.
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(pieces, "a\r\nb\n\nc\r");
  EXPECT_EQ(result.stdout_text, "") << "not asked to capture";
  EXPECT_EQ(result.stderr_text, "erro\n");
}

TEST(RunProcess, KeepsDrainingWhenACallbackThrows) {
  ProcessSpec spec = Shell("yes 123456789 | head -n 100000");
  int calls = 0;
  spec.out.on_line = [&](std::string_view) {
    ++calls;
    throw std::runtime_error("falha no destino");
  };
  ProcessResult result = RunProcess(spec);
  ASSERT_TRUE(result.status);
  // The callback is dropped after its first exception, yet the run succeeds and capture goes on:
  // 100000 lines of 10 bytes make 1000000. If reading stopped instead, the child would block on a
  // full pipe.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result.stdout_text.size(), 1000000u);
}

TEST(RunProcess, HandlesTenMegabytesOnEveryStreamAtOnce) {
  // The child writes its standard error while we are still sending its input
  // and it is echoing that input on standard output: any single blocking
  // read or write on our side would stall it.
  ProcessSpec spec = Shell("head -c 10485760 /dev/zero | tr '\\0' e >&2 & cat; wait");
  spec.stdin_text = std::string(kTenMegabytes, 'i');
  std::atomic<std::size_t> error_lines = 0;
  spec.err.on_line = [&](std::string_view) { ++error_lines; };
  ProcessResult result = RunProcess(spec);
  ASSERT_TRUE(result.status) << result.status.error().message();
  // Sizes come first, so a short stream stops the test before the comparison below would print
  // both texts in full.
  ASSERT_EQ(result.stdout_text.size(), kTenMegabytes);
  ASSERT_EQ(result.stderr_text.size(), kTenMegabytes);
  EXPECT_EQ(result.stdout_text, *spec.stdin_text);
  EXPECT_TRUE(std::all_of(result.stderr_text.begin(), result.stderr_text.end(), [](char c) { return c == 'e'; }));
  // The ten megabytes of 'e' contain no newline, so they make a single line, delivered when the
  // stream ends.
  EXPECT_EQ(error_lines, 1u);
}

// The shell fills standard error, then standard output, then standard error again. Reading either
// stream to its end before touching the other would block both sides.
TEST(RunProcess, ReadsBothStreamsFilledOneAfterTheOther) {
  ProcessResult result =
      RunProcess(Shell("head -c 10485760 /dev/zero >&2; head -c 10485760 /dev/zero; head -c 100 /dev/zero >&2"));
  ASSERT_TRUE(result.status);
  EXPECT_EQ(result.stdout_text.size(), kTenMegabytes);
  EXPECT_EQ(result.stderr_text.size(), kTenMegabytes + 100);
}

TEST(RunProcess, SurvivesAChildThatNeverReadsItsInput) {
  // The child exits with most of this unread, so writing to it fails at some point. That must
  // neither end the test program through SIGPIPE nor become the run's error; the exit status alone
  // decides.
  const std::string input(kTenMegabytes, 'x');
  for (const auto& [script, expected_status] : std::vector<std::pair<std::string, std::string>>{
           {"sleep 0.2; echo fim", ""}, {"exit 4", "exit status 4"}}) {
    ProcessSpec spec = Shell(script);
    spec.stdin_text = input;
    ProcessResult result = RunProcess(spec);
    // An empty expected_status marks the script that must succeed.
    if (expected_status.empty()) {
      ASSERT_TRUE(result.status) << result.status.error().message();
      EXPECT_EQ(result.stdout_text, "fim\n");
    } else {
      ASSERT_FALSE(result.status);
      EXPECT_EQ(result.status.error().message(), expected_status);
    }
  }
}

TEST(RunProcess, ChildrenGetTheDefaultBrokenPipeBehaviour) {
  // zelvo ignores SIGPIPE; its children must not inherit that, or `yes`
  // would complain about a broken pipe instead of ending quietly.
  ProcessResult result = RunProcess(Shell("yes | head -n 1"));
  // A pipeline's status is that of its last command, so the success of head counts and the death
  // of `yes` does not show here.
  ASSERT_TRUE(result.status);
  EXPECT_EQ(result.stdout_text, "y\n");
  EXPECT_EQ(result.stderr_text, "");
}

// Run in a fresh copy of the test program: which signals were ignored at
// the start is taken once, by the first child started.
TEST(RunProcessDeathTest, ChildrenKeepTheSignalsZelvoWasStartedWithIgnored) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "no death tests under ThreadSanitizer";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the fresh process and answers through its exit code. SigIgn is a hexadecimal
  // mask where signal n is bit n-1: SIGHUP (1) is bit 0 and SIGPIPE (13) is bit 12, so a mask of 1
  // means that only the hangup is ignored. Exit code 0 needs the first bit set and the second
  // clear, although both signals were ignored before RunProcess.
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);  // as nohup starts zelvo
        std::signal(SIGPIPE, SIG_IGN);
        ProcessResult result = RunProcess(Shell("grep SigIgn /proc/self/status"));
        const std::string text = result.stdout_text;
        const unsigned long long ignored = std::stoull(text.substr(text.find(':') + 1), nullptr, 16);
        const bool hangup_ignored = (ignored >> (SIGHUP - 1)) & 1;
        const bool broken_pipe_ignored = (ignored >> (SIGPIPE - 1)) & 1;
        std::_Exit(hangup_ignored && !broken_pipe_ignored ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RunProcess, CancellingKillsTheChildAndItsChildren) {
  auto context = Context::Background();
  std::mutex lock;
  pid_t grandchild = 0;
  ProcessSpec spec = Shell("sleep 100 & echo $!; sleep 100");
  // With a process group of its own, the shell can be killed together with the background sleep,
  // which a signal to the shell alone would leave running.
  spec.group = ProcessGroup::kOwn;
  spec.context = context;
  // The line is the pid of the background sleep, so the grandchild surely exists when the
  // cancellation comes. The lock keeps the test independent of which thread calls back.
  spec.out.on_line = [&](std::string_view line) {
    std::lock_guard guard(lock);
    grandchild = std::stoi(std::string(line));
    context->Cancel();
  };
  auto started = std::chrono::steady_clock::now();
  ProcessResult result = RunProcess(spec);
  auto took = std::chrono::steady_clock::now() - started;

  ASSERT_FALSE(result.status);
  EXPECT_TRUE(Is(result.status.error(), ErrCancelled));
  EXPECT_EQ(result.status.error().message(), "operação cancelada");
  EXPECT_EQ(result.signal, SIGKILL);
  EXPECT_LT(took, 50s) << "the sleeping child was not killed";
  std::lock_guard guard(lock);
  ASSERT_GT(grandchild, 0);
  // Polled because the orphan is reaped by whoever adopted it, possibly a little after RunProcess
  // has returned.
  EXPECT_TRUE(GoneWithin(grandchild, 10s)) << "the grandchild outlived the cancellation";
}

TEST(RunProcess, CancellingFromAnotherThreadStopsADefaultRun) {
  auto context = Context::Background();
  ProcessSpec spec;
  spec.program = "sleep";
  spec.args = {"100"};
  spec.context = context;
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    context->Cancel();
  });
  ProcessResult result = RunProcess(spec);
  // Joined before the assertions: a failing ASSERT leaves the function, and destroying a joinable
  // thread ends the whole program.
  canceller.join();
  ASSERT_FALSE(result.status);
  EXPECT_TRUE(Is(result.status.error(), ErrCancelled));
}

TEST(RunProcess, AnAlreadyCancelledContextStartsNothing) {
  TempFolder folder("zelvo-process");
  auto context = Context::Background();
  context->Cancel();
  ProcessSpec spec = Shell("touch ran");
  spec.working_dir = folder.path();
  spec.context = context;
  ProcessResult result = RunProcess(spec);
  ASSERT_FALSE(result.status);
  EXPECT_TRUE(Is(result.status.error(), ErrCancelled));
  // The mark file would exist if the shell had run at all, even briefly.
  EXPECT_FALSE(std::filesystem::exists(folder / "ran"));
}

TEST(RunProcess, ABackgroundGrandchildDoesNotHoldTheRunOpen) {
  auto started = std::chrono::steady_clock::now();
  // The background sleep inherits the output pipes and keeps them open for a minute. The run must
  // end with the shell, not with the end of the streams.
  ProcessResult result = RunProcess(Shell("sleep 60 & echo $!"));
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(result.status);
  // stoi stops at the newline. The pid serves to end the sleep, which would otherwise outlive the
  // test.
  pid_t grandchild = std::stoi(result.stdout_text);
  ::kill(grandchild, SIGKILL);
  EXPECT_LT(took, 30s);
}

// A child ends either by exiting or by a signal: the code is nullopt in the second case and the
// signal is 0 in the first. `$$` is the shell itself, so the signal hits the very child that is
// being waited for.
TEST(RunProcess, DescribesHowTheChildEnded) {
  struct Case {
    std::string script;
    std::string message;
    std::optional<int> code;
    int signal;
  };
  const Case cases[] = {
      {"exit 3", "exit status 3", 3, 0},
      {"exit 255", "exit status 255", 255, 0},
      {"kill -TERM $$", "signal: terminated", std::nullopt, SIGTERM},
      {"kill -KILL $$", "signal: killed", std::nullopt, SIGKILL},
  };
  for (const Case& c : cases) {
    ProcessResult result = RunProcess(Shell(c.script));
    ASSERT_FALSE(result.status) << c.script;
    EXPECT_EQ(result.status.error().message(), c.message);
    EXPECT_EQ(result.exit_code, c.code) << c.script;
    EXPECT_EQ(result.signal, c.signal) << c.script;
    // The error carries the same pair, so code that holds only the error can read it without
    // parsing the message.
    const ProcessExit* exit = PayloadOf<ProcessExit>(result.status.error());
    ASSERT_NE(exit, nullptr) << c.script;
    EXPECT_EQ(exit->code, c.code);
    EXPECT_EQ(exit->signal, c.signal);
  }
}

TEST(RunProcess, ReportsProgramsThatCannotStart) {
  ProcessSpec missing;
  missing.program = "zelvo-programa-que-nao-existe";
  EXPECT_EQ(RunProcess(missing).status.error().message(),
            "exec: \"zelvo-programa-que-nao-existe\": executable file not found in $PATH");

  // A name with a slash skips the search, so the failure comes from starting it and reads
  // differently from a failed lookup.
  ProcessSpec missing_path;
  missing_path.program = "/nao/existe/programa";
  EXPECT_EQ(RunProcess(missing_path).status.error().message(),
            "fork/exec /nao/existe/programa: No such file or directory");
}

TEST(RunProcess, FindsBareNamesOnTheSearchPathAndKeepsTheNameAsArgumentZero) {
  // Shell is used only for its capture settings here; program and arguments are replaced. With
  // nothing after the script, `$0` is argument zero, which must stay "sh" and not become the path
  // that was found.
  ProcessSpec spec = Shell("");
  spec.program = "sh";
  spec.args = {"-c", "echo \"$0\""};
  ProcessResult result = RunProcess(spec);
  ASSERT_TRUE(result.status);
  EXPECT_EQ(result.stdout_text, "sh\n");
}

// Three children that each wait for the others' marks: run one after the
// other, the first would wait in vain. The third writes ten megabytes before
// its mark, so its pipe must be read while the others are still waited for.
// A program that cannot start fails alone, at its own place.
TEST(RunProcesses, RunsTheProgramsSideBySide) {
  TempFolder folder("zelvo-run-processes");
  const std::string marks = folder.path();
  // Leaves its mark, then looks up to 200 times, 0.05 s apart, about ten seconds, for all three.
  // If one is still absent, the final chain of tests fails, nothing is printed and the exit status
  // is not zero.
  auto waiter = [&](const std::string& name, const std::string& before) {
    return Shell(before + "touch '" + marks + "/" + name + "'; n=0; " +
                 "while [ $n -lt 200 ] && ! { [ -e '" + marks + "/a' ] && [ -e '" + marks + "/b' ] && [ -e '" + marks +
                 "/c' ]; }; do sleep 0.05; n=$((n+1)); done; " +
                 "[ -e '" + marks + "/a' ] && [ -e '" + marks + "/b' ] && [ -e '" + marks + "/c' ] && echo " + name);
  };
  ProcessSpec missing;
  missing.program = "zelvo-programa-que-nao-existe";
  // The program that cannot start sits at index 2, between the waiters, so the checks below also
  // show that results keep the order of the specs.
  const std::vector<ProcessSpec> specs = {waiter("a", ""), waiter("b", ""), missing,
                                          waiter("c", "head -c 10485760 /dev/zero; ")};
  const std::vector<ProcessResult> results = RunProcesses(specs);
  ASSERT_EQ(results.size(), 4u);
  for (std::size_t i : {0u, 1u, 3u}) ASSERT_TRUE(results[i].status) << i << ": " << results[i].status.error().message();
  EXPECT_EQ(results[0].stdout_text, "a\n");
  EXPECT_EQ(results[1].stdout_text, "b\n");
  // The zeros from head plus the two bytes of "c\n".
  EXPECT_EQ(results[3].stdout_text.size(), kTenMegabytes + 2);
  EXPECT_TRUE(results[3].stdout_text.ends_with("c\n"));
  ASSERT_FALSE(results[2].status);
  EXPECT_EQ(results[2].status.error().message(),
            "exec: \"zelvo-programa-que-nao-existe\": executable file not found in $PATH");
}

// A child's time limit and a cancellation end only the children they belong to.
TEST(RunProcesses, EachChildKeepsItsOwnLimitAndContext) {
  ProcessSpec limited = Shell("sleep 5");
  limited.time_limit = 200ms;
  ProcessSpec cancelled = Shell("sleep 5");
  cancelled.context = Context::Background();
  // Prints at about 400 ms, after the cancellation at 100 ms and the limit at 200 ms have ended
  // its neighbours, so its output proves that it was left alone.
  ProcessSpec quick = Shell("sleep 0.4; echo pronto");
  quick.time_limit = 10s;
  std::thread canceller([context = cancelled.context] {
    std::this_thread::sleep_for(100ms);
    context->Cancel();
  });
  const std::vector<ProcessResult> results = RunProcesses(std::vector{limited, cancelled, quick});
  canceller.join();
  ASSERT_FALSE(results[0].status);
  EXPECT_EQ(results[0].status.error().message(), "tempo esgotado: /bin/sh não terminou em 200 ms");
  ASSERT_FALSE(results[1].status);
  EXPECT_TRUE(Is(results[1].status.error(), ErrCancelled));
  ASSERT_TRUE(results[2].status) << results[2].status.error().message();
  EXPECT_EQ(results[2].stdout_text, "pronto\n");
}

}  // namespace
}  // namespace zelvo::utils

TEST(StartDetachedTest, StartsTheProgramWithoutWaitingForIt) {
  // The child waits for a file that the test creates only after
  // StartDetached has returned: a StartDetached that waited would never
  // return.
  const std::string base = ::testing::TempDir() + "/detached-" + std::to_string(::getpid());
  const std::string go = base + ".go", marker = base + ".done";
  // Leftovers under the same names would spoil the test: an old go file releases the child early,
  // and an old marker passes without any child.
  std::remove(go.c_str());
  std::remove(marker.c_str());
  zelvo::utils::ProcessSpec spec;
  spec.program = "sh";
  // Arguments after the script become `$0` and `$1`, here the go file and the marker, so the paths
  // need no quoting inside the script.
  spec.args = {"-c", "while [ ! -e \"$0\" ]; do sleep 0.05; done; echo started > \"$1\"", go, marker};
  auto pid = zelvo::utils::StartDetached(spec);
  ASSERT_TRUE(pid.has_value()) << pid.error().message();
  std::ofstream(go) << "go\n";
  // Waits at most 200 times 50 ms, ten seconds, and stops as soon as the marker appears.
  for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::remove(go.c_str());
  std::remove(marker.c_str());
}

TEST(StartDetachedTest, AMissingProgramIsAnError) {
  zelvo::utils::ProcessSpec spec;
  // The lookup failure must reach the caller in the returned value, which has to be tested before
  // the pid is used.
  spec.program = "zelvo-no-such-program";
  EXPECT_FALSE(zelvo::utils::StartDetached(spec).has_value());
}
