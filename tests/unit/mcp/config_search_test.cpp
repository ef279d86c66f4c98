/*
 * Tests where the search for registered MCP servers looks and which files it passes over. The
 * first tests check the candidate list that ConfigSourcePaths builds from an environment and a
 * project folder, including order and repeats. The others put real files in a temporary home and
 * project and ask FindRegisteredServers or ConfigContains for package names. One bad candidate
 * must not stop the search from reaching a later good one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "../support/provisioning.hpp"
#include "mcp/mcp.hpp"

namespace zelvo::mcp {
namespace {

using testing::ScopedEnv;

TEST(ConfigSourcePaths, ListsProjectHomeAndRuntimeFilesOnceEach) {
  // The process's own variables are not the command's.
  ScopedEnv process_codex("CODEX_HOME", "/processo/codex");
  // ZELVO_CLAUDE_HOME names the home's own .claude folder with a trailing slash. It has to be
  // recognised as the same folder, so it adds nothing to the list.
  const edges::Environment environment(edges::Environment::Variables{{"HOME", "/home/ana"},
                                                                     {"ZELVO_CLAUDE_HOME", "/home/ana/.claude/"},
                                                                     {"CODEX_HOME", "/opt/codex"},
                                                                     {"APPDATA", "/win/AppData"},
                                                                     {"CLAUDE_CONFIG_DIR", "/etc/claude-code"}});
  // Order counts: six project paths, the same six under the home, four from CLAUDE_CONFIG_DIR, one
  // from CODEX_HOME and two from APPDATA, 19 in all. The paths are listed whether or not the files
  // exist.
  EXPECT_EQ(ConfigSourcePaths(environment, "/work/p"), (std::vector<std::string>{
                                              "/work/p/.mcp.json",
                                              "/work/p/.claude.json",
                                              "/work/p/.claude/settings.json",
                                              "/work/p/.claude/mcp.json",
                                              "/work/p/.claude/config.json",
                                              "/work/p/.codex/config.toml",
                                              "/home/ana/.mcp.json",
                                              "/home/ana/.claude.json",
                                              "/home/ana/.claude/settings.json",
                                              "/home/ana/.claude/mcp.json",
                                              "/home/ana/.claude/config.json",
                                              "/home/ana/.codex/config.toml",
                                              "/etc/claude-code/.claude.json",
                                              "/etc/claude-code/settings.json",
                                              "/etc/claude-code/mcp.json",
                                              "/etc/claude-code/config.json",
                                              "/opt/codex/config.toml",
                                              "/win/AppData/Claude/settings.json",
                                              "/win/AppData/Claude/mcp.json",
                                          }));
}

TEST(ConfigSourcePaths, SkipsBlankFoldersAndRepeats) {
  // An empty value, a space and a tab all count as unset, so none of these variables contributes a
  // path.
  const edges::Environment environment(edges::Environment::Variables{
      {"HOME", "/home/ana"}, {"ZELVO_CLAUDE_HOME", " "}, {"APPDATA", ""}, {"CLAUDE_CONFIG_DIR", "\t"}});
  // "/home/ana/./" is the home folder written differently. Its six project paths fall together
  // with the six home paths, so 6 remain instead of 12.
  std::vector<std::string> paths = ConfigSourcePaths(environment, "/home/ana/./");
  EXPECT_EQ(paths.size(), 6u);
  EXPECT_EQ(paths.front(), "/home/ana/.mcp.json");
  // An empty project adds no paths of its own, which leaves the six from the home.
  EXPECT_EQ(ConfigSourcePaths(environment, "").size(), 6u);
}

class ConfigContainsTest : public testing::TempHomeTest {};

TEST_F(ConfigContainsTest, FindsTheServersWrittenForClaude) {
  // Checked before anything is written, so the later hit can only come from the write itself.
  EXPECT_FALSE(FindRegisteredServers(environment_, project_).memory);
  EXPECT_FALSE(FindRegisteredServers(environment_, project_).filesystem);
  config::Setup setup = DefaultTestSetup();
  // With the filesystem server switched off, one write shows both that a registered server is
  // found and that the other is not reported.
  setup.mcp_filesystem = false;
  ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, false, setup));
  EXPECT_TRUE(ConfigContains(environment_, project_, "@modelcontextprotocol/server-memory"));
  EXPECT_TRUE(FindRegisteredServers(environment_, project_).memory);
  EXPECT_FALSE(FindRegisteredServers(environment_, project_).filesystem);
}

TEST_F(ConfigContainsTest, LooksInTheProjectAndSkipsUnreadableFiles) {
  testing::WriteAll(project_ + "/.mcp.json", R"({"mcpServers": {"fs": {"args": ["@modelcontextprotocol/server-filesystem"]}}})");
  std::filesystem::create_directories(home_ + "/.claude.json");  // a folder where a file is looked for
  // The hit in the project file must stand although the home has a folder in a file's place; that
  // folder is passed over without an error.
  EXPECT_TRUE(FindRegisteredServers(environment_, project_).filesystem);
  EXPECT_FALSE(FindRegisteredServers(environment_, project_).memory);
  EXPECT_FALSE(ConfigContains(environment_, project_, "nada disso"));
  // The two servers found in two different files.
  testing::WriteAll(home_ + "/.codex/config.toml", "args = [\"-y\", \"@modelcontextprotocol/server-memory\"]\n");
  // The filesystem server is in the project's JSON and the memory server in the home's TOML, so
  // the results of several files must be combined.
  const RegisteredServers servers = FindRegisteredServers(environment_, project_);
  EXPECT_TRUE(servers.filesystem && servers.memory);
}

// A project may hold anything under these names: a link to /dev/zero must
// not eat the memory, a FIFO must not hang the search.
TEST_F(ConfigContainsTest, SkipsFilesThatAreNotRegularOrTooLarge) {
  // The link's target is a device that never ends, so what counts is the type of the target, not
  // that of the link.
  std::filesystem::create_symlink("/dev/zero", project_ + "/.mcp.json");
  // Opening a FIFO for reading normally blocks until a writer appears, and this one has none.
  ASSERT_EQ(::mkfifo((project_ + "/.claude.json").c_str(), 0600), 0);
  // 9 << 20 is 9,437,184 spaces, with the package name after them. The name is really there, so
  // reporting memory as false shows that the large file was skipped.
  testing::WriteAll(home_ + "/.mcp.json", std::string(9 << 20, ' ') + "@modelcontextprotocol/server-memory");
  // In search order this small regular file comes after the three above, so finding it proves that
  // skipping them does not end the search.
  testing::WriteAll(home_ + "/.claude.json", R"({"args": ["@modelcontextprotocol/server-filesystem"]})");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(FindRegisteredServers(environment_, project_).filesystem);
  EXPECT_FALSE(FindRegisteredServers(environment_, project_).memory);
  // The limit catches a search that finishes but wastes time reading; the steady clock keeps
  // system time changes out of the measure.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
}  // namespace zelvo::mcp
