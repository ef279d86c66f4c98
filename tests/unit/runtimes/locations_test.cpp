/*
 * Checks how the Claude and Codex folders, and Claude Code's user file, are derived from the
 * variables of a given Environment. An explicit folder variable wins over the default below HOME,
 * and the result is absolute and normalised. For Claude, ZELVO_CLAUDE_HOME comes before
 * CLAUDE_CONFIG_DIR when placing the folder, but has no say over the user file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "../support/provisioning.hpp"
#include "runtimes/locations.hpp"

namespace zelvo::runtimes {
namespace {

using testing::ScopedEnv;

// Relative settings are resolved against the working directory, so the expected paths are built
// from it at run time.
std::string CurrentDir() { return std::filesystem::current_path().string(); }

// Blank values count as unset. Outer spaces are trimmed while inner ones stay, a final slash is
// dropped and parent steps are folded: /opt/codex/../cx gives /opt/cx.
TEST(Locations, EnvironmentFoldersWinAndAreMadeAbsolute) {
  // Only the command's environment counts, never the process's.
  ScopedEnv process({{"HOME", "/home/processo"}, {"CODEX_HOME", "/processo/codex"}});
  const edges::Environment home(edges::Environment::Variables{{"HOME", "/home/ana"}});
  struct Case {
    std::optional<std::string> claude_home, codex_home;
    std::string want_claude, want_codex;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "/home/ana/.claude", "/home/ana/.codex"},
      {"", "   ", "/home/ana/.claude", "/home/ana/.codex"},
      {"/opt/claude/", "/opt/codex/../cx", "/opt/claude", "/opt/cx"},
      {"rel/claude", "./cx", CurrentDir() + "/rel/claude", CurrentDir() + "/cx"},
      {"  /com espaço ", "/cód'ex", "/com espaço", "/cód'ex"},
  };
  for (const auto& c : cases) {
    const edges::Environment environment = home.With("ZELVO_CLAUDE_HOME", c.claude_home).With("CODEX_HOME", c.codex_home);
    auto claude_dir = ClaudeDir(environment);
    auto codex_dir = CodexDir(environment);
    ASSERT_TRUE(claude_dir && codex_dir);
    EXPECT_EQ(*claude_dir, c.want_claude);
    EXPECT_EQ(*codex_dir, c.want_codex);
  }
}

// The user file does not keep the same position: by default it lies beside the .claude folder,
// directly in HOME, but with CLAUDE_CONFIG_DIR set it lies inside that folder.
TEST(Locations, ClaudeConfigDirMovesClaudeCodesFilesUnlessZelvoIsToldOtherwise) {
  const edges::Environment home(edges::Environment::Variables{{"HOME", "/home/ana"}});
  struct Case {
    std::optional<std::string> claude_home, config_dir;
    std::string want_dir, want_user_file;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "/home/ana/.claude", "/home/ana/.claude.json"},
      {std::nullopt, " ", "/home/ana/.claude", "/home/ana/.claude.json"},
      {std::nullopt, "/etc/cc/", "/etc/cc", "/etc/cc/.claude.json"},
      {std::nullopt, "cc", CurrentDir() + "/cc", CurrentDir() + "/cc/.claude.json"},
      // ZELVO_CLAUDE_HOME only places zelvo's files; Claude Code still reads
      // its servers where it always does.
      {"/z/claude", std::nullopt, "/z/claude", "/home/ana/.claude.json"},
      {"/z/claude", "/etc/cc", "/z/claude", "/etc/cc/.claude.json"},
  };
  for (const auto& c : cases) {
    const edges::Environment environment =
        home.With("ZELVO_CLAUDE_HOME", c.claude_home).With("CLAUDE_CONFIG_DIR", c.config_dir);
    auto claude_dir = ClaudeDir(environment);
    auto user_file = ClaudeUserConfigFile(environment);
    ASSERT_TRUE(claude_dir && user_file);
    EXPECT_EQ(*claude_dir, c.want_dir);
    EXPECT_EQ(*user_file, c.want_user_file);
  }
}

}  // namespace
}  // namespace zelvo::runtimes
