/*
 * Drives the installs that go through npm against fake programs. For a runtime, the installer
 * probes the command, makes sure of Node and then of npm, asks for confirmation and runs one
 * global npm install. For MCP packages it asks npm about each selected one and installs the
 * missing ones in a single run. Tests that loop over both runtimes share one folder and one log,
 * so the second runtime meets what the first left behind. Checks on the log therefore look at its
 * last call or count from a remembered position.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fake_tools.hpp"
#include "installer/installer.hpp"
#include "installer/npm.hpp"
#include "utils/command_lookup.hpp"

namespace zelvo::installer {
namespace {

using testing::FakeToolsTest;

class NpmToolsTest : public FakeToolsTest {
 protected:
  // Every call builds a new installer, so a second attempt has to find an installed tool through
  // the environment, not through anything the first installer kept.
  Installer Accepting(bool skip_install = false) {
    return NewWithOptions(edges::NewRunner(edges::SystemProcessRunner(), &out_, &err_), edges::Environment::FromProcess(),
                          {skip_install, false, false, [this](const InstallPlan& plan) {
                             plans_.push_back(plan);
                             return Result<bool>(true);
                           }});
  }

  std::ostringstream out_;
  std::ostringstream err_;
  std::vector<InstallPlan> plans_;
};

// Claude Code and Codex CLI follow the same steps with their own names.
struct RuntimeTool {
  // Names the program to probe and look up, and also appears in the error for a missing runtime.
  const char* command;
  const char* package;
  // Appears as the plan's name and in the errors about npm and cancellation.
  const char* label;
  // A pointer to a const member function. It is called as (installer.*ensure)(context), with the
  // parentheses needed because a call binds tighter than the .* operator.
  Result<void> (Installer::*ensure)(const ContextPtr&) const;
};

const std::vector<RuntimeTool> kRuntimeTools = {
    {"claude", "@anthropic-ai/claude-code", "Claude Code", &Installer::EnsureClaude},
    {"codex", "@openai/codex", "Codex CLI", &Installer::EnsureCodex},
};

TEST_F(NpmToolsTest, WorkingRuntimeIsLeftAlone) {
  Link({"claude", "codex", "node", "npm"});
  for (const RuntimeTool& tool : kRuntimeTools) {
    ASSERT_TRUE((Accepting().*tool.ensure)(Context::Background())) << tool.command;
  }
  EXPECT_TRUE(plans_.empty());
  // Two version probes are the whole log: a runtime that answers makes Node and npm irrelevant, so
  // neither is started.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"claude --version", "codex --version"}));
}

TEST_F(NpmToolsTest, MissingRuntimeIsInstalledGloballyAndThenFound) {
  Link({"node", "npm"});
  for (const RuntimeTool& tool : kRuntimeTools) {
    // Holds the plan of the previous runtime in the second round, which would break the size check
    // below.
    plans_.clear();
    auto outcome = (Accepting().*tool.ensure)(Context::Background());
    ASSERT_TRUE(outcome) << tool.command << ": " << outcome.error().message();
    ASSERT_EQ(plans_.size(), 1u);
    EXPECT_EQ(plans_[0].name, tool.label);
    EXPECT_EQ(plans_[0].commands, std::vector<std::string>{std::string("npm install -g ") + tool.package});
    EXPECT_FALSE(plans_[0].requires_admin);
    EXPECT_EQ(Calls().back(), std::string("npm install -g ") + tool.package) << "never through sudo";
    EXPECT_NE(out_.str().find(std::string("added 1 package: ") + tool.package), std::string::npos)
        << "npm output reaches the runner";
    // The npm folder is not on the PATH the fixture set, so this also shows that the lookup
    // reaches it.
    EXPECT_EQ(utils::ResolveCommand(tool.command), npm_bin() + "/" + tool.command);

    plans_.clear();
    ASSERT_TRUE((Accepting().*tool.ensure)(Context::Background()));
    EXPECT_TRUE(plans_.empty()) << "installed once, found afterwards";
  }
}

TEST_F(NpmToolsTest, BrokenRuntimeCountsAsMissing) {
  Link({"claude", "codex", "node", "npm"});
  // Both programs are found but exit with 2, so being on the search path is not enough to count as
  // installed.
  Set("FAKE_CLAUDE_EXIT", "2");
  Set("FAKE_CODEX_EXIT", "2");
  for (const RuntimeTool& tool : kRuntimeTools) {
    // Skip mode shows the verdict without installing: the error is the same as for a runtime that
    // is not there at all.
    auto skipped = (Accepting(true).*tool.ensure)(Context::Background());
    ASSERT_FALSE(skipped);
    EXPECT_EQ(skipped.error().message(), std::string(tool.command) + " não está instalado");

    // The exit variables are still 2 during this call, and it is expected to succeed all the same.
    ASSERT_TRUE((Accepting().*tool.ensure)(Context::Background())) << tool.command;
    EXPECT_EQ(Calls().back(), std::string("npm install -g ") + tool.package) << "reinstalled";
  }
}

TEST_F(NpmToolsTest, FailingNpmInstallsNothing) {
  Link({"node", "npm"});
  // Makes only the install step fail. Its exit status becomes the error of the whole call.
  Set("FAKE_NPM_FAIL_ON", "install");
  for (const RuntimeTool& tool : kRuntimeTools) {
    auto outcome = (Accepting().*tool.ensure)(Context::Background());
    ASSERT_FALSE(outcome) << tool.command;
    EXPECT_EQ(outcome.error().message(), "exit status 1");
    EXPECT_FALSE(utils::CommandExists(tool.command));
    // A second look in skip mode: had the failed run left a working runtime behind, this would
    // succeed.
    auto again = (Accepting(true).*tool.ensure)(Context::Background());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), std::string(tool.command) + " não está instalado");
  }
}

TEST_F(NpmToolsTest, NodeErrorsComeBackUnchanged) {
  // Node is absent and snap is not accepted for installing it, so the call fails at the Node step.
  // The error still speaks of Node.js, not of the runtime that was asked for.
  Link({"snap"});
  for (const RuntimeTool& tool : kRuntimeTools) {
    auto outcome = (Accepting().*tool.ensure)(Context::Background());
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message(), "nenhum gerenciador de pacotes suportado foi encontrado para instalar Node.js");
  }
  EXPECT_TRUE(plans_.empty());
}

TEST_F(NpmToolsTest, NodeWithoutNpmAsksToReopenTheTerminal) {
  // The Node step passes because node is there, and the missing npm is noticed only afterwards,
  // before any plan is made.
  Link({"node"});
  for (const RuntimeTool& tool : kRuntimeTools) {
    auto outcome = (Accepting().*tool.ensure)(Context::Background());
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message(),
              std::string("npm é necessário para instalar ") + tool.label +
                  "; se Node acabou de ser instalado, reabra o terminal e execute novamente");
  }
  EXPECT_TRUE(plans_.empty());
}

TEST_F(NpmToolsTest, NodeInstalledOnTheWayThenRuntime) {
  Link({"apt-get", "sudo"});
  // Both node and npm arrive in this folder, outside the starting PATH. The runtime step can go on
  // only if npm is found there within the same call.
  Set("FAKE_PM_BIN_DIR", home() + "/.local/bin");
  ASSERT_TRUE(Accepting().EnsureCodex(Context::Background()));
  // One call asks twice, for Node.js and then for the runtime, so accepting the first plan does
  // not cover the second.
  ASSERT_EQ(plans_.size(), 2u);
  EXPECT_EQ(plans_[0].name, "Node.js");
  EXPECT_EQ(plans_[1].name, "Codex CLI");
  EXPECT_EQ(Calls().back(), "npm install -g @openai/codex");
  EXPECT_TRUE(utils::CommandExists("codex"));
}

TEST_F(NpmToolsTest, DeclinedPlanStartsNoProcessAfterTheProbe) {
  Link({"node", "npm"});
  Installer declining = NewWithOptions(edges::NewRunner(edges::SystemProcessRunner(), &out_, &err_), edges::Environment::FromProcess(),
                                       {false, false, false, [](const InstallPlan&) { return Result<bool>(false); }});
  auto outcome = declining.EnsureClaude(Context::Background());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message(), "instalação cancelada: Claude Code");
  // Probes may be in the log, so the check is that no call mentions an install, not that the log
  // is empty.
  for (const std::string& call : Calls()) EXPECT_EQ(call.find("install"), std::string::npos) << call;
}

TEST_F(NpmToolsTest, McpWithNothingToDoNeverLooksForNpm) {
  // No npm at all: with both switches off, or both packages there, it must
  // not matter.
  ASSERT_TRUE(Accepting().EnsureMCP(Context::Background(), false, false));
  EXPECT_TRUE(Calls().empty());

  Link({"npm"});
  // The fake npm looks for global packages below this prefix, and the bare folders made next are
  // enough for both to count as installed.
  Set("FAKE_NPM_PREFIX", home() + "/.npm-global");
  std::filesystem::create_directories(home() + "/.npm-global/lib/node_modules/@modelcontextprotocol/server-filesystem");
  std::filesystem::create_directories(home() + "/.npm-global/lib/node_modules/@modelcontextprotocol/server-memory");
  // Skip mode turns a missing package into an error, so success means that both were found. Node
  // is not linked, which shows that it is not needed either.
  ASSERT_TRUE(Accepting(true).EnsureMCP(Context::Background(), true, true));
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "npm list -g @modelcontextprotocol/server-filesystem --depth=0",
                         "npm list -g @modelcontextprotocol/server-memory --depth=0",
                     }));
  EXPECT_TRUE(plans_.empty());
}

struct McpCase {
  bool filesystem;
  bool memory;
  std::vector<std::string> already;  // packages installed beforehand
  // Both the command expected in the log and the one expected in the plan.
  std::string install;               // the one npm install, or "" for none
};

TEST_F(NpmToolsTest, McpInstallsOnlyTheMissingSelectedPackagesInOneRun) {
  const std::string fs = "@modelcontextprotocol/server-filesystem";
  const std::string mem = "@modelcontextprotocol/server-memory";
  // In the second row one of the two wanted packages is there, so only the other is installed. In
  // the last row the package that is there was not selected, and it changes nothing.
  const std::vector<McpCase> cases = {
      {true, true, {}, "npm install -g " + fs + " " + mem},
      {true, true, {fs}, "npm install -g " + mem},
      {true, false, {}, "npm install -g " + fs},
      {false, true, {mem}, ""},
      {false, true, {fs}, "npm install -g " + mem},
  };
  Link({"node", "npm"});
  int round = 0;
  for (const McpCase& c : cases) {
    // A new prefix for each row, so a package installed by one row is not there for the next.
    std::string prefix = root() / ("prefix-" + std::to_string(round++));
    Set("FAKE_NPM_PREFIX", prefix);
    for (const std::string& package : c.already) std::filesystem::create_directories(prefix + "/lib/node_modules/" + package);
    plans_.clear();
    // The log grows over all rows, so the installs of this row are counted from here on.
    std::size_t calls_before = Calls().size();

    ASSERT_TRUE(Accepting().EnsureMCP(Context::Background(), c.filesystem, c.memory)) << c.install;
    std::vector<std::string> calls = Calls();
    std::vector<std::string> installs;
    for (std::size_t i = calls_before; i < calls.size(); ++i) {
      // The npm list probes of the same row are left out: only the number and the text of the
      // installs matter here.
      if (calls[i].starts_with("npm install")) installs.push_back(calls[i]);
    }
    if (c.install.empty()) {
      EXPECT_TRUE(installs.empty());
      EXPECT_TRUE(plans_.empty());
    } else {
      EXPECT_EQ(installs, std::vector<std::string>{c.install});
      ASSERT_EQ(plans_.size(), 1u);
      EXPECT_EQ(plans_[0].name, "MCPs Zelvo");
      EXPECT_EQ(plans_[0].commands, std::vector<std::string>{c.install});
    }
  }
}

TEST_F(NpmToolsTest, McpFailures) {
  const std::string fs = "@modelcontextprotocol/server-filesystem";
  const std::string mem = "@modelcontextprotocol/server-memory";

  // Nothing is linked yet, and skip mode answers without npm: both packages count as missing and
  // are named in a fixed order, filesystem first.
  auto skipped = Accepting(true).EnsureMCP(Context::Background(), true, true);
  ASSERT_FALSE(skipped);
  EXPECT_EQ(skipped.error().message(), "pacotes MCP ausentes: " + fs + ", " + mem);

  // Links add up through this test: first node without npm, then npm as well, so each step gets
  // one stage further.
  Link({"node"});
  auto no_npm = Accepting().EnsureMCP(Context::Background(), false, true);
  ASSERT_FALSE(no_npm);
  EXPECT_EQ(no_npm.error().message(),
            "npm é necessário para instalar MCPs; se Node acabou de ser instalado, reabra o terminal e execute novamente");

  Link({"npm"});
  Set("FAKE_NPM_EXIT", "7");
  auto failed = Accepting().EnsureMCP(Context::Background(), true, true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "exit status 7");
  // The probes below run npm too. With the exit code still set they would give false for that
  // reason, not because the packages are missing.
  Set("FAKE_NPM_EXIT", std::nullopt);
  EXPECT_FALSE(NpmPackageInstalled(*edges::SystemProcessRunner(), Context::Background(), fs))
      << "a failed install counts for nothing";
  EXPECT_FALSE(NpmPackageInstalled(*edges::SystemProcessRunner(), Context::Background(), mem));
}

TEST_F(NpmToolsTest, NpmProbes) {
  // Nothing is linked yet: without npm a package counts as not installed, and no process is
  // started to find out.
  EXPECT_FALSE(NpmCommand(*edges::SystemProcessRunner()));
  EXPECT_FALSE(NpmPackageInstalled(*edges::SystemProcessRunner(), Context::Background(), "@openai/codex"));
  EXPECT_TRUE(Calls().empty());
  Link({"npm", "node"});
  EXPECT_EQ(NpmCommand(*edges::SystemProcessRunner()), "npm");
  EXPECT_TRUE(CommandWorks(*edges::SystemProcessRunner(), Context::Background(), "node", {"-v"}));
  // The same command now exits with 1 and no longer counts as working. A program that cannot be
  // found gives the same false, not an error.
  Set("FAKE_NODE_EXIT", "1");
  EXPECT_FALSE(CommandWorks(*edges::SystemProcessRunner(), Context::Background(), "node", {"-v"}));
  EXPECT_FALSE(CommandWorks(*edges::SystemProcessRunner(), Context::Background(), "ausente", {"--version"}));
}

}  // namespace
}  // namespace zelvo::installer
