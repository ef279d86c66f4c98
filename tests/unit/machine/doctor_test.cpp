// The health checks: the fixed row order, the command checks against
// programs the runner answers in-process, and which missing rows count as a
// failure.
#include "machine/doctor.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/fake_process_runner.hpp"
#include "../support/scoped_env.hpp"
#include "config/setup.hpp"
#include "machine/doctor_fixes.hpp"

namespace zelvo::machine {

// GoogleTest finds this printer by argument-dependent lookup, so it has to be in the namespace of
// Check and outside the unnamed one. With it a failed comparison shows every field instead of raw
// bytes.
void PrintTo(const Check& check, std::ostream* out) {
  *out << "{" << check.name << ", " << check.status << ", \"" << check.detail << "\", "
       << (check.non_blocking ? "non-blocking" : "blocking") << ", fix \"" << check.fix << "\"}";
}

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The rows in the order the report must give them, which is also what the position used to insert
// the Obsidian Vault row counts on.
const std::vector<std::string> kRows = {"Permissões", "Package Manager", "Node",          "Apt",
                                        "Dnf",        "Yum",             "Pacman",        "Snap",
                                        "Claude",     "Codex",           "Obsidian",      "Filesystem MCP",
                                        "Memory MCP", "Vault",           "Claude Config", "Codex Config",
                                        "Zelvo Config"};

// A home of its own, and a runner that has nothing but the programs asked
// for: node, claude and codex answer their version, npm says a package is
// installed when its folder is under <root>/npm.
class DoctorTest : public ::testing::Test {
 protected:
  // HOME, PATH and the three configuration folders all point below the temporary folder, so
  // nothing installed or configured on the real machine can reach a check. The directory on PATH
  // stays empty, and programs are provided by the fake runner instead. The configuration folders
  // are not created, so tests that need one make it themselves.
  DoctorTest()
      : root_("zelvo-doctor"),
        home_("HOME", root_ / "home"),
        path_("PATH", root_ / "bin"),
        claude_("ZELVO_CLAUDE_HOME", root_ / "home/.claude"),
        codex_("CODEX_HOME", root_ / "home/.codex"),
        obsidian_("ZELVO_OBSIDIAN_CONFIG_DIR", root_ / "home/.config/obsidian") {
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::create_directories(root_ / "bin");
    std::filesystem::create_directories(root_ / "project");
  }

  // Programs that are not named stay absent for the runner. Those without an entry in the version
  // table, such as apt-get or snap, exist but print nothing.
  void Fakes(std::initializer_list<const char*> names) {
    const std::map<std::string, std::string> versions = {
        {"node", "v20.11.0"}, {"claude", "2.0.0 (Claude Code)"}, {"codex", "codex-cli 0.50.0"}};
    const std::string modules = root_ / "npm/lib/node_modules";
    for (const std::string name : names) {
      if (name == "npm") {
        // The doctor asks "npm list -g <package> --depth=0", which is four arguments with the
        // package at index 2. The folder is looked up at the time of the call, so a test can
        // install a package later just by creating its directory. The path is captured by value
        // because the closure outlives this function.
        runner_.Install("npm", [modules](const std::vector<std::string>& args) {
          const bool listed =
              args.size() == 4 && args[0] == "list" && std::filesystem::is_directory(modules + "/" + args[2]);
          return zelvo::testing::FakeAnswer{.exit_code = listed ? 0 : 1};
        });
      } else {
        runner_.Install(name, {.out = versions.contains(name) ? versions.at(name) + "\n" : ""});
      }
    }
  }

  // Starts from the defaults for the project, so only the runtime choice and the vault differ
  // between tests. An empty vault means that none is configured.
  config::Setup SetupFor(const std::string& agent, const std::string& vault) {
    config::Setup setup = config::DefaultSetup(project());
    setup.agent = config::AgentChoice(agent);
    setup.vault_path = vault;
    return setup;
  }

  std::vector<Check> RunChecks(const config::Setup& setup) {
    // The environment is read from the process at each call, after the fixture has put its
    // overrides in place.
    return machine::Doctor(Context::Background(), runner_, edges::Environment::FromProcess(), project(), setup);
  }

  std::string project() const { return root_ / "project"; }

  static std::vector<std::string> Names(const std::vector<Check>& checks) {
    std::vector<std::string> names;
    for (const Check& check : checks) names.push_back(check.name);
    return names;
  }

  // A row that is not in the report gives a placeholder with a name no real row has, so the
  // comparison fails with a readable value instead of the test crashing.
  static Check Row(const std::vector<Check>& checks, const std::string& name) {
    for (const Check& check : checks) {
      if (check.name == name) return check;
    }
    return {"(ausente)", "", "", false};
  }

  // Members are built in the order of declaration, and the overrides take their values from the
  // folder, so root_ has to stay first. It is also destroyed last, after the overrides are gone.
  zelvo::testing::TempFolder root_;
  zelvo::testing::ScopedEnv home_, path_, claude_, codex_, obsidian_;
  zelvo::testing::FakeRunner runner_;
};

// Choosing one runtime does not drop the rows of the other, and a missing vault keeps its row too.
// Nothing is installed here, so the optional Obsidian Vault row stays out.
TEST_F(DoctorTest, SeventeenRowsInOrderWhateverTheRuntimeChoice) {
  for (const char* agent : {"both", "claude", "codex"}) {
    auto checks = RunChecks(SetupFor(agent, root_ / "vault"));
    EXPECT_THAT(Names(checks), ElementsAreArray(kRows)) << agent;
  }
  EXPECT_THAT(Names(RunChecks(SetupFor("both", ""))), ElementsAreArray(kRows));
}

TEST_F(DoctorTest, EighteenRowsWhenObsidianIsFoundAndAVaultIsSet) {
  Fakes({"obsidian"});
  std::vector<std::string> with_vault = kRows;
  // Obsidian is at index 10 of the fixed rows, so inserting at 11 puts the extra row right behind
  // it.
  with_vault.insert(with_vault.begin() + 11, "Obsidian Vault");
  auto checks = RunChecks(SetupFor("claude", root_ / "vault"));
  EXPECT_THAT(Names(checks), ElementsAreArray(with_vault));
  EXPECT_EQ(Row(checks, "Obsidian").status, kOK);
  // The vault folder is set but not registered in Obsidian's own configuration, so the row is
  // missing and names the command that registers it.
  EXPECT_EQ(Row(checks, "Obsidian Vault"), (Check{"Obsidian Vault", kMissing, "", false, "`zelvo repair`"}));
  EXPECT_THAT(Names(RunChecks(SetupFor("claude", " "))), ElementsAreArray(kRows)) << "blank vault: no vault row";
}

TEST_F(DoctorTest, CommandChecksReportTheVersionOrTheError) {
  Fakes({"node", "claude", "codex", "apt-get", "snap"});
  auto checks = RunChecks(SetupFor("both", root_ / "vault"));
  EXPECT_EQ(Row(checks, "Node"), (Check{"Node", kOK, "v20.11.0", false}));
  EXPECT_EQ(Row(checks, "Claude"), (Check{"Claude", kOK, "2.0.0 (Claude Code)", false}));
  EXPECT_EQ(Row(checks, "Codex"), (Check{"Codex", kOK, "codex-cli 0.50.0", false}));
  // The summary joins the managers found in row order. The Apt row is found through the program
  // apt-get, and its own detail stays empty because managers are not asked for a version.
  EXPECT_EQ(Row(checks, "Package Manager"), (Check{"Package Manager", kOK, "Apt, Snap", true}));
  EXPECT_EQ(Row(checks, "Apt"), (Check{"Apt", kOK, "", true}));
  // Managers this system does not use are not what it lacks.
  for (const char* name : {"Dnf", "Yum", "Pacman"}) {
    EXPECT_EQ(Row(checks, name), (Check{name, kSkip, "não usado neste sistema (Apt)", true})) << name;
  }
  // A skipped row is no failure, so a system with apt is not reported as broken for lacking dnf.
  EXPECT_FALSE(machine::HasFailure({Row(checks, "Dnf")}));

  // Installing the name again replaces the earlier answer. The program is now found but fails, and
  // the row is missing all the same: its detail becomes the exit status, then what was written to
  // the error output without the final newline.
  runner_.Install("node", {.err = "node: libnode.so ausente\n", .exit_code = 3});
  checks = RunChecks(SetupFor("claude", root_ / "vault"));
  EXPECT_EQ(Row(checks, "Node"), (Check{"Node", kMissing, "exit status 3: node: libnode.so ausente", false,
                                        "`sudo zelvo repair --install-tools`"}));
  // The fake codex is still there, but only Claude is wanted now, so both Codex rows are skipped
  // whatever is installed. The Claude Config row still counts as missing because its file was not
  // written.
  EXPECT_EQ(Row(checks, "Codex"), (Check{"Codex", kSkip, "", false}));
  EXPECT_EQ(Row(checks, "Codex Config"), (Check{"Codex Config", kSkip, "", false}));
  EXPECT_EQ(Row(checks, "Claude Config").status, kMissing);
}

// Each runtime reads its own file: a server in another runtime's file, or in
// some other agent file, does not make it configured.
TEST_F(DoctorTest, MCPServersAreCheckedInEachWantedRuntimesOwnFile) {
  const std::string claude = root_ / "home/.claude/mcp.json";
  const std::string codex = root_ / "home/.codex/config.toml";
  std::filesystem::create_directories(root_ / "home/.claude");
  std::filesystem::create_directories(root_ / "home/.codex");
  std::ofstream(claude) << R"({"mcpServers":{"f":{"args":["@modelcontextprotocol/server-filesystem"]}}})";
  // This file names the memory server but belongs to neither runtime, so the memory row has to
  // stay missing in all the cases below.
  std::ofstream(root_ / "home/.mcp.json") << "@modelcontextprotocol/server-memory";
  struct Case {
    const char* runtime;
    std::string filesystem, memory;  // the MISSING detail; "" for OK
  };
  // Only the Claude file has the filesystem server. For "claude" that row is therefore OK, for
  // "codex" the Codex file is listed, and for "both" the Codex file alone. The memory server is in
  // neither, so "both" lists the two paths, Claude's first.
  const Case cases[] = {
      {"claude", "", claude},
      {"codex", codex, codex},
      {"both", codex, claude + ", " + codex},
  };
  for (const auto& c : cases) {
    auto checks = RunChecks(SetupFor(c.runtime, ""));
    for (const auto& [name, missing] : {std::pair{"Filesystem MCP", c.filesystem}, std::pair{"Memory MCP", c.memory}}) {
      // An empty path list stands for an OK row, which has no detail and no fix.
      const Check expected =
          missing.empty() ? Check{name, kOK, "", false} : Check{name, kMissing, missing, false, "`zelvo repair`"};
      EXPECT_EQ(Row(checks, name), expected) << c.runtime << " " << name;
    }
  }
}

// The largest number of missing rows at once, used to check that each has a detail and a fix that
// suit an empty machine. Write permission on the project folder is the exception and is OK.
TEST_F(DoctorTest, NothingInstalledAndNothingConfigured) {
  auto checks = RunChecks(SetupFor("both", ""));
  EXPECT_EQ(Row(checks, "Permissões").status, kOK);
  const std::string node_site = "instale o Node.js de https://nodejs.org/pt/download";
  // This row and the five managers are non-blocking, so their absence alone does not fail the
  // report. The failure at the end of the test comes from the other rows.
  EXPECT_EQ(Row(checks, "Package Manager"),
            (Check{"Package Manager", kMissing,
                   "nenhum gerenciador detectado; serão usados fallbacks oficiais quando disponíveis", true, node_site}));
  for (const char* name : {"Apt", "Dnf", "Yum", "Pacman", "Snap"}) {
    EXPECT_EQ(Row(checks, name), (Check{name, kMissing, "", true, node_site})) << name;
  }
  // Every missing row says what mends it; without npm the runtimes come
  // with the tool install, which brings Node.js first.
  const std::pair<const char*, std::string> fixes[] = {
      {"Node", "`sudo zelvo repair --install-tools`"},
      {"Claude", "`sudo zelvo repair --install-tools`"},
      {"Codex", "`sudo zelvo repair --install-tools`"},
      {"Obsidian", "`sudo zelvo init` ou baixe de https://obsidian.md/download (AppImage em "
                   "~/.local/bin/obsidian.AppImage) e rode `zelvo repair`"},
      {"Claude Config", "`zelvo repair`"},
      {"Codex Config", "`zelvo repair`"},
      {"Zelvo Config", "`sudo zelvo init`"},
  };
  for (const auto& [name, fix] : fixes) EXPECT_EQ(Row(checks, name), (Check{name, kMissing, "", false, fix})) << name;
  // With both runtimes wanted and neither file present, each server row names both files it was
  // looked for in.
  const std::string both = root_ / "home/.claude/mcp.json" + ", " + (root_ / "home/.codex/config.toml");
  for (const char* name : {"Filesystem MCP", "Memory MCP"}) {
    EXPECT_EQ(Row(checks, name), (Check{name, kMissing, both, false, "`zelvo repair`"})) << name;
  }
  EXPECT_EQ(Row(checks, "Vault"), (Check{"Vault", kMissing, "not configured", false,
                                         "`zelvo repair --vault <pasta do Vault>` ou `sudo zelvo init`"}));
  // Blocking rows such as Node and Vault are missing, so the report as a whole fails.
  EXPECT_TRUE(machine::HasFailure(checks));
}

// With npm there, a runtime's fix is its npm command; asked to, the MCP
// rows also say when the server's package is not installed, whose fix is
// the tool install (it registers the servers too).
TEST_F(DoctorTest, RuntimeFixesAndMCPPackages) {
  Fakes({"npm"});
  // Packages are not asked about in this first report, so here npm only changes the fix offered
  // for the two runtimes.
  auto checks = RunChecks(SetupFor("both", ""));
  EXPECT_EQ(Row(checks, "Claude").fix,
            "`sudo npm install -g @anthropic-ai/claude-code` ou `sudo zelvo repair --install-tools`");
  EXPECT_EQ(Row(checks, "Codex").fix, "`sudo npm install -g @openai/codex` ou `sudo zelvo repair --install-tools`");

  const std::string claude = root_ / "home/.claude/mcp.json";
  std::filesystem::create_directories(root_ / "home/.claude");
  std::ofstream(claude) << R"({"mcpServers":{"f":{"args":["@modelcontextprotocol/server-filesystem"]}}})";
  const config::Setup setup = SetupFor("claude", "");
  // The Claude file lists the filesystem server, yet the row is missing because its package is not
  // installed. The memory server lacks both, so its detail gives the package first and then the
  // file, joined by a semicolon.
  checks = machine::Doctor(Context::Background(), runner_, edges::Environment::FromProcess(), project(), setup, {.mcp_packages = true});
  EXPECT_EQ(Row(checks, "Filesystem MCP"),
            (Check{"Filesystem MCP", kMissing, "pacote @modelcontextprotocol/server-filesystem não instalado", false,
                   "`sudo zelvo repair --install-tools`"}));
  EXPECT_EQ(Row(checks, "Memory MCP"),
            (Check{"Memory MCP", kMissing, "pacote @modelcontextprotocol/server-memory não instalado; ausente em " + claude,
                   false, "`sudo zelvo repair --install-tools`"}));
  // The fake npm answers by looking for this folder, so creating it is what installs the package
  // for the next report.
  std::filesystem::create_directories(root_ / "npm/lib/node_modules/@modelcontextprotocol/server-filesystem");
  checks = machine::Doctor(Context::Background(), runner_, edges::Environment::FromProcess(), project(), setup, {.mcp_packages = true});
  EXPECT_EQ(Row(checks, "Filesystem MCP"), (Check{"Filesystem MCP", kOK, "", false}));
  // The memory package is still absent, so its fix remains the tool install.
  EXPECT_EQ(Row(checks, "Memory MCP").fix, "`sudo zelvo repair --install-tools`");
}

// The five programs are asked together, in one batch, and the rows keep
// their order; a program that is not there is not asked.
TEST_F(DoctorTest, ProgramsAreAskedTogether) {
  Fakes({"node", "claude", "codex", "npm"});
  auto checks = machine::Doctor(Context::Background(), runner_, edges::Environment::FromProcess(), project(),
                                SetupFor("both", ""), {.mcp_packages = true});
  EXPECT_THAT(Names(checks), ElementsAreArray(kRows));
  // One batch of size five: three version questions plus one npm question for each of the two MCP
  // packages. A program asked about outside the batch would appear as another entry.
  EXPECT_THAT(runner_.Batches(), ElementsAreArray({std::size_t{5}}));
  // Apt, Snap and the other managers are absent from this list. They were not provided, and such a
  // program gets no command.
  EXPECT_THAT(runner_.Commands(),
              ElementsAreArray({"node -v", "claude --version", "codex --version",
                                "npm list -g @modelcontextprotocol/server-filesystem --depth=0",
                                "npm list -g @modelcontextprotocol/server-memory --depth=0"}));
}

// Snap is only ever detected: alone it installs nothing, so the others
// stay missing.
TEST_F(DoctorTest, SnapAloneLeavesTheOtherManagersMissing) {
  Fakes({"snap"});
  auto checks = RunChecks(SetupFor("both", ""));
  EXPECT_EQ(Row(checks, "Snap"), (Check{"Snap", kOK, "", true}));
  EXPECT_EQ(Row(checks, "Package Manager"), (Check{"Package Manager", kOK, "Snap", true}));
  // With apt present these rows would be skipped as not used on this system. Snap does not have
  // that effect, so they keep the advice to get Node.js from its site.
  for (const char* name : {"Apt", "Dnf", "Yum", "Pacman"}) {
    EXPECT_EQ(Row(checks, name), (Check{name, kMissing, "", true, "instale o Node.js de https://nodejs.org/pt/download"}))
        << name;
  }
}

// The servers are in no configuration file either, so without the switches both rows would be
// missing. A switched-off server is skipped before that is held against it.
TEST_F(DoctorTest, SwitchedOffServersAreSkipped) {
  config::Setup setup = SetupFor("both", root_ / "vault");
  setup.mcp_filesystem = false;
  setup.mcp_memory = false;
  auto checks = RunChecks(setup);
  EXPECT_EQ(Row(checks, "Filesystem MCP"), (Check{"Filesystem MCP", kSkip, "", false}));
  EXPECT_EQ(Row(checks, "Memory MCP"), (Check{"Memory MCP", kSkip, "", false}));
}

TEST_F(DoctorTest, ProjectFolderThatCannotBeWritten) {
  // A regular file stands in for the project folder. Taking write permission away from a real
  // folder would not stop root, so that test would depend on the account running it.
  std::ofstream(root_ / "arquivo") << "não é pasta";
  auto checks = machine::Doctor(Context::Background(), runner_, edges::Environment::FromProcess(), root_ / "arquivo", SetupFor("both", ""));
  // Permissions is the first row, and its fix quotes the exact path that was passed in.
  EXPECT_EQ(checks.front(), (Check{"Permissões", kMissing, "diretório do projeto sem permissão de escrita", false,
                                   "`sudo chown -R \"$USER\": " + root_ / "arquivo" + "`"}));
}

TEST_F(DoctorTest, ZelvoConfigFollowsTheProjectFile) {
  std::filesystem::create_directories(project() + "/.zelvo");
  // An empty object is enough, so the row follows the presence of the file and does not demand any
  // settings in it.
  std::ofstream(project() + "/.zelvo/config.json") << "{}";
  EXPECT_EQ(Row(RunChecks(SetupFor("both", "")), "Zelvo Config").status, kOK);
}

// This one uses the real process runner. With PATH pointing at a folder that does not exist the
// program cannot be found, so the detail stays empty, unlike a program that runs and fails.
// CommandCheck itself offers no fix.
TEST(CommandCheckTest, ProgramNotOnThePath) {
  zelvo::testing::ScopedEnv path("PATH", "/nenhuma-pasta");
  EXPECT_EQ(CommandCheck(Context::Background(), *edges::SystemProcessRunner(), "Rótulo", "programa-que-nao-existe",
                         {"--version"}),
            (Check{"Rótulo", kMissing, "", false}));
}

// A row makes the report fail when its status is exactly kMissing and it is blocking. One such row
// is enough, whatever stands beside it, and an empty report does not fail.
TEST(HasFailureTest, OnlyBlockingMissingRowsCount) {
  const Check ok{"Node", kOK, "v20", false};
  const Check skipped{"Codex", kSkip, "", false};
  const Check missing_manager{"Apt", kMissing, "", true};
  const Check missing_summary{"Package Manager", kMissing, "nenhum", true};
  const Check missing_blocking{"Vault", kMissing, "not configured", false};
  // The status is compared as exact text, so this lower-case word is not taken for kMissing
  // although the row is blocking.
  const Check odd_status{"Outro", "missing", "", false};
  struct Case {
    std::vector<Check> checks;
    bool failure;
  };
  const Case cases[] = {
      {{}, false},
      {{ok, skipped}, false},
      {{ok, missing_manager, missing_summary}, false},
      {{missing_manager, missing_blocking}, true},
      {{missing_blocking}, true},
      {{odd_status, skipped}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(machine::HasFailure(c.checks), c.failure) << c.checks.size();
}

}  // namespace
}  // namespace zelvo::machine
