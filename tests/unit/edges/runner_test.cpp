// The installer's runner and the probes start nothing themselves: every
// lookup and every start goes through the ProcessRunner they are given.
#include "edges/runner.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../support/fake_process_runner.hpp"

namespace zelvo::edges {
namespace {

using zelvo::testing::FakeRunner;

// Follows one successful run from lookup to output: the bare name is resolved first, the resolved
// path is started with the arguments untouched, and each stream ends up in its own sink. Mixing
// the two sinks up would swap "instalado" and "aviso".
TEST(RunnerThroughEdges, LooksBareNamesUpAndRelaysBothStreams) {
  auto programs = std::make_shared<FakeRunner>();
  programs->Install("npm", {.out = "instalado\n", .err = "aviso\n"});
  std::ostringstream out, err;
  Runner runner = NewRunner(programs, &out, &err);

  ASSERT_TRUE(runner.Run(Context::Background(), "npm", {"install", "-g", "pacote"}));
  const auto started = programs->Started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program, "/fake/bin/npm") << "the runner's lookup chose the program";
  EXPECT_EQ(started[0].args, (std::vector<std::string>{"install", "-g", "pacote"}));
  EXPECT_FALSE(started[0].stdin_text.has_value()) << "the null device as input";
  EXPECT_EQ(out.str(), "instalado\n");
  EXPECT_EQ(err.str(), "aviso\n");
}

// A failed lookup does not stop the run. The bare name is still handed to the process runner, so
// one start is recorded and the "not found" error comes back as the result of the run.
TEST(RunnerThroughEdges, AProgramTheRunnerCannotFindIsStartedBareAndFails) {
  auto programs = std::make_shared<FakeRunner>();
  Runner runner = NewRunner(programs, nullptr, nullptr);
  auto ran = runner.Run(Context::Background(), "apt-get", {"install", "nodejs"});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message(), "exec: \"apt-get\": executable file not found in $PATH");
  ASSERT_EQ(programs->Started().size(), 1u);
  EXPECT_EQ(programs->Started()[0].program, "apt-get");
}

TEST(RunnerThroughEdges, AVersionProbeIsBoundedCapturedAndTrimmed) {
  FakeRunner programs;
  programs.Install("node", {.out = "  v20.1.0\n"});
  programs.Install("claude", {.out = "parcial", .err = " quebrado \n", .exit_code = 3});

  const RunOutputResult node = RunVersionProbe(programs, Context::Background(), "node", {"-v"});
  ASSERT_TRUE(node.status);
  EXPECT_EQ(node.output, "v20.1.0");
  // Index 0 is the node probe, as nothing else has been started on this fake yet; the claude probe
  // below adds its own entry.
  const utils::ProcessSpec probe = programs.Started().at(0);
  EXPECT_EQ(probe.time_limit, kVersionProbeLimit);
  EXPECT_EQ(probe.group, utils::ProcessGroup::kOwn) << "a hung probe's children end with it";

  const RunOutputResult claude = RunVersionProbe(programs, Context::Background(), "claude", {"--version"});
  ASSERT_FALSE(claude.status);
  // A failed probe still hands back what the program printed. The error text joins the exit code
  // and the trimmed error stream: code 3 with " quebrado \n" gives "exit status 3: quebrado".
  EXPECT_EQ(claude.output, "parcial");
  EXPECT_EQ(claude.status.error().message(), "exit status 3: quebrado");
}

TEST(RunnerThroughEdges, CommandExistsAsksTheRunner) {
  FakeRunner programs;
  programs.Install("sudo");
  EXPECT_TRUE(CommandExists(programs, "sudo"));
  // A full path is accepted because it is the very place where the fake has sudo; /usr/bin/sudo
  // below has the same file name and is refused.
  EXPECT_TRUE(CommandExists(programs, "/fake/bin/sudo"));
  EXPECT_FALSE(CommandExists(programs, "node"));
  EXPECT_FALSE(CommandExists(programs, "/usr/bin/sudo")) << "only where the runner says it is";
  EXPECT_TRUE(programs.Started().empty()) << "looking up starts nothing";
}

}  // namespace
}  // namespace zelvo::edges
