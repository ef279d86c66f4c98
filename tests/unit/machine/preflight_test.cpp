/*
 * Checks what machine::Preflight reports about a host: tools and package managers, elevation,
 * folder writability, Obsidian, MCP servers, and the user's name and home. Tests on the fixture
 * first arrange links, files or variables, then call Preflight with an environment read from the
 * process at that moment, so the arranging has to come before the call. The rules for choosing a
 * user name and home folder are tested apart, on plain values, because the real account differs
 * between machines.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../installer/fake_tools.hpp"
#include "machine/preflight.hpp"
#include "utils/files.hpp"

namespace zelvo::machine {
namespace {

namespace fs = std::filesystem;
using testing::FakeToolsTest;

class PreflightTest : public FakeToolsTest {
 protected:
  void SetUp() override {
    FakeToolsTest::SetUp();
    // A skip in the base SetUp returns only from that function, so this one has to stop by itself.
    if (IsSkipped()) return;
    // A real installation in one of these places could turn obsidian_found true and spoil the test
    // that expects false.
    for (const char* system_place : {"/usr/bin/obsidian", "/usr/local/bin/obsidian", "/snap/bin/obsidian"}) {
      if (fs::exists(system_place)) GTEST_SKIP() << "this machine has " << system_place;
    }
    fs::create_directories(project());
    // Only this test's folders may be searched for MCP configurations.
    Set("ZELVO_CLAUDE_HOME", std::nullopt);
    Set("CODEX_HOME", std::nullopt);
    Set("APPDATA", std::nullopt);
  }

  std::string project() const { return root() / "projeto"; }

  // Hidden files are included, while "." and ".." are not, so an empty result means the folder
  // holds nothing at all.
  std::vector<std::string> Entries(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
  }
};

TEST_F(PreflightTest, ToolsAreSeenOnTheWidenedSearchPath) {
  // codex, dnf, yum and pacman are left out on purpose: the checks below expect them to be absent.
  Link({"node", "sudo", "apt-get", "snap"});
  // claude arrives through a folder only the refresh adds.
  LinkInto(home() + "/.npm-global/bin", {"claude"});

  Info info = machine::Preflight(Context::Background(), *edges::SystemProcessRunner(), edges::Environment::FromProcess(), project());
  EXPECT_EQ(info.os, "linux");
  EXPECT_FALSE(info.arch.empty());
  // Compared with the effective user id instead of a fixed value, so the test holds for root and
  // for ordinary users.
  EXPECT_EQ(info.is_elevated, ::geteuid() == 0);
  EXPECT_TRUE(info.sudo_available);
  EXPECT_TRUE(info.node_installed);
  EXPECT_TRUE(info.claude_installed);
  EXPECT_FALSE(info.codex_installed);
  EXPECT_FALSE(info.obsidian_found);
  EXPECT_TRUE(info.project_writable);
  // Flattened into pairs so that one comparison covers names, order and availability together.
  std::vector<std::pair<std::string, bool>> managers;
  for (const auto& manager : info.package_managers) managers.emplace_back(manager.name, manager.available);
  EXPECT_EQ(managers, (std::vector<std::pair<std::string, bool>>{
                          {"Apt", true}, {"Dnf", false}, {"Yum", false}, {"Pacman", false}, {"Snap", true}}));
  EXPECT_TRUE(Calls().empty()) << "presence only: nothing is run";
}

TEST_F(PreflightTest, NothingPresent) {
  Info info = machine::Preflight(Context::Background(), *edges::SystemProcessRunner(), edges::Environment::FromProcess(), project());
  EXPECT_FALSE(info.sudo_available);
  EXPECT_FALSE(info.node_installed);
  EXPECT_FALSE(info.claude_installed);
  EXPECT_FALSE(info.codex_installed);
  EXPECT_FALSE(info.filesystem_mcp);
  EXPECT_FALSE(info.memory_mcp);
  for (const auto& manager : info.package_managers) EXPECT_FALSE(manager.available) << manager.name;
  // The loop above would also pass on an empty list. The size shows that absent managers are still
  // listed, marked unavailable.
  EXPECT_EQ(info.package_managers.size(), 5u);
}

TEST_F(PreflightTest, RootIsElevatedWithOrWithoutSudo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  EXPECT_TRUE(machine::Preflight(Context::Background(), *edges::SystemProcessRunner(), edges::Environment::FromProcess(), project()).is_elevated);
  // The first call ran before sudo was linked, the second runs after it, so elevation must not
  // depend on the tool.
  Link({"sudo"});
  EXPECT_TRUE(machine::Preflight(Context::Background(), *edges::SystemProcessRunner(), edges::Environment::FromProcess(), project()).is_elevated);
}

TEST_F(PreflightTest, WritabilityProbeLeavesNothingBehind) {
  utils::WriteFileText(root() / "arquivo", "x").value();
  // An existing folder is writable; a regular file and a missing path are not, and both must give
  // false instead of an error.
  const std::vector<std::pair<std::string, bool>> cases = {
      {project(), true}, {root() / "arquivo", false}, {root() / "não-existe", false}};
  for (const auto& [folder, writable] : cases) {
    EXPECT_EQ(machine::Preflight(Context::Background(), *edges::SystemProcessRunner(), edges::Environment::FromProcess(), folder).project_writable,
              writable)
        << folder;
  }
  // A probe file left in the project would show up here, and a probe that created its folder would
  // fail the next check.
  EXPECT_TRUE(Entries(project()).empty());
  EXPECT_FALSE(fs::exists(root() / "não-existe"));
}

TEST_F(PreflightTest, ObsidianAppImageInTheHomeFolderCounts) {
  fs::create_directories(home() + "/.local/bin");
  // The content is just "x", so the file counts by its place and name, not by being a working
  // AppImage.
  utils::WriteFileText(home() + "/.local/bin/obsidian.AppImage", "x").value();
  EXPECT_TRUE(machine::Preflight(Context::Background(), *edges::SystemProcessRunner(), edges::Environment::FromProcess(), project()).obsidian_found);
}

TEST_F(PreflightTest, McpServersFoundInTheProjectOrHomeConfiguration) {
  // The server is keyed "fs", so the match cannot come from the key; the package name stands in
  // args.
  utils::WriteFileText(project() + "/.mcp.json",
                       R"({"mcpServers":{"fs":{"command":"npx","args":["-y","@modelcontextprotocol/server-filesystem"]}}})")
      .value();
  Info info = machine::Preflight(Context::Background(), *edges::SystemProcessRunner(), edges::Environment::FromProcess(), project());
  EXPECT_TRUE(info.filesystem_mcp);
  EXPECT_FALSE(info.memory_mcp);

  // The project file stays in place; only the Codex file in the home folder names the memory
  // server.
  fs::create_directories(home() + "/.codex");
  utils::WriteFileText(home() + "/.codex/config.toml", "args = [\"-y\", \"@modelcontextprotocol/server-memory\"]\n")
      .value();
  EXPECT_TRUE(machine::Preflight(Context::Background(), *edges::SystemProcessRunner(), edges::Environment::FromProcess(), project()).memory_mcp);
}

struct NameCase {
  const char* label;
  std::string user;
  std::string username;
  std::optional<Account> account;
  std::string expected;
};

TEST(PreflightChoices, Username) {
  // The order is account name, USER, USERNAME, then empty. An empty string counts as missing: an
  // account named "" with USER "env" gives "env".
  const std::vector<NameCase> cases = {
      {"account wins", "env", "other", Account{"ana", "/home/ana"}, "ana"},
      {"USER without account", "env", "other", std::nullopt, "env"},
      {"USERNAME when USER is empty", "", "other", std::nullopt, "other"},
      {"account with empty name", "env", "", Account{"", "/home/x"}, "env"},
      {"nothing", "", "", std::nullopt, ""},
  };
  for (const NameCase& c : cases) EXPECT_EQ(ChooseUsername(c.user, c.username, c.account), c.expected) << c.label;
}

TEST(PreflightChoices, HomeFolder) {
  // The account's folder wins over the second argument, but an empty one falls back to it, as a
  // missing account does.
  EXPECT_EQ(ChooseHomeDir(Account{"ana", "/home/ana"}, "/tmp/h"), "/home/ana");
  EXPECT_EQ(ChooseHomeDir(Account{"ana", ""}, "/tmp/h"), "/tmp/h");
  EXPECT_EQ(ChooseHomeDir(std::nullopt, "/tmp/h"), "/tmp/h");
  EXPECT_EQ(ChooseHomeDir(std::nullopt, ""), "");
}

TEST_F(PreflightTest, UsernameAndHomeOfTheRunningUser) {
  // With USER blank, the name has to come from the account or from USERNAME. Which one depends on
  // the machine, so only non-empty values are required.
  Set("USER", "");
  Set("USERNAME", "pelo-ambiente");
  Info info = machine::Preflight(Context::Background(), *edges::SystemProcessRunner(), edges::Environment::FromProcess(), project());
  EXPECT_FALSE(info.username.empty());
  EXPECT_FALSE(info.home_dir.empty());
}

}  // namespace
}  // namespace zelvo::machine
