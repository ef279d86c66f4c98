/*
 * Checks how a search path is cleaned and widened, first as plain text and then on the PATH of the
 * process. WidenedSearchPath expands variables, trims entries, drops repeats and appends the
 * platform folders that are not there yet. RefreshProcessPath does the same to PATH itself, so the
 * tests set HOME and PATH through overrides before calling it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../utils/env_override.hpp"
#include "utils/expand_env.hpp"
#include "environment/refresh_path.hpp"
#include "environment/search_path.hpp"

namespace zelvo::environment {
namespace {

using utils::testing::EnvOverride;

const std::string kHome = "/home/ana";
const std::string kPlatform = "/usr/local/bin:/opt/homebrew/bin:/home/ana/.local/bin:/home/ana/.npm-global/bin";

struct WidenCase {
  const char* label;
  std::string current;
  std::string expected;
};

TEST(WidenedSearchPath, CleansAndAppendsThePlatformFolders) {
  EnvOverride tools("ZELVO_TEST_TOOLS", "/opt/ferramentas");
  EnvOverride unset("ZELVO_TEST_UNSET", std::nullopt);
  // Two entries are the same folder when they differ only in letter case, trailing or doubled
  // slashes, or dot elements. The first spelling wins and stays as written: "/a/./b/../c" is kept
  // although "/a/c" follows. A lone unset reference expands to nothing and is dropped, while
  // "$ZELVO_TEST_UNSET/bin" becomes "/bin".
  const std::vector<WidenCase> cases = {
      {"empty", "", kPlatform},
      {"blank", "  \t ", kPlatform},
      {"one folder", "/usr/bin", "/usr/bin:" + kPlatform},
      {"same folder in four spellings", "/usr/bin::/usr/bin/:/USR/BIN:", "/usr/bin:" + kPlatform},
      {"letter case", "/opt/Tools:/opt/tools", "/opt/Tools:" + kPlatform},
      {"dot elements", "/a/./b/../c:/a/c:/a//c/", "/a/./b/../c:" + kPlatform},
      {"references", "$ZELVO_TEST_TOOLS/bin:${ZELVO_TEST_TOOLS}/bin:/x", "/opt/ferramentas/bin:/x:" + kPlatform},
      {"unset reference", "$ZELVO_TEST_UNSET/bin:$ZELVO_TEST_UNSET", "/bin:" + kPlatform},
      {"surrounding blanks", "  /usr/bin  : /bin", "/usr/bin:/bin:" + kPlatform},
      {"platform folders keep their place", "/home/ana/.local/bin:/usr/bin:/usr/local/bin",
       "/home/ana/.local/bin:/usr/bin:/usr/local/bin:/opt/homebrew/bin:/home/ana/.npm-global/bin"},
      {"already complete", kPlatform, kPlatform},
      {"relative entries stay", "bin:/usr/bin", "bin:/usr/bin:" + kPlatform},
  };
  for (const WidenCase& c : cases) EXPECT_EQ(WidenedSearchPath(c.current, kHome), c.expected) << c.label;
}

TEST(WidenedSearchPath, UnknownHomeLeavesOutTheHomeFolders) {
  EXPECT_EQ(WidenedSearchPath("/bin", std::nullopt), "/bin:/usr/local/bin:/opt/homebrew/bin");
  EXPECT_EQ(PlatformFolders(std::string()), (std::vector<std::string>{"/usr/local/bin", "/opt/homebrew/bin"}));
}

TEST(WidenedSearchPath, WideningTwiceChangesNothing) {
  // "$HOME/bin" is expanded from the process environment, not from the home passed as argument, so
  // HOME has to be set as well.
  EnvOverride home("HOME", kHome);
  for (const std::string current : {"", "/usr/bin::/USR/BIN", "$HOME/bin:/x/../y"}) {
    std::string once = WidenedSearchPath(current, kHome);
    EXPECT_EQ(WidenedSearchPath(once, kHome), once) << current;
  }
}

TEST(ExpandEnvironment, ShellForms) {
  EnvOverride name("ZELVO_TEST_NAME", "valor");
  EnvOverride unset("ZELVO_TEST_UNSET", std::nullopt);
  // A dollar sign with no name after it stays as text, "${}" vanishes, and an unclosed "${" loses
  // only those two characters. The name in "a$ZELVO_TEST_UNSET-b" ends at the dash, leaving "a-b".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"$ZELVO_TEST_NAME/x", "valor/x"},
      {"${ZELVO_TEST_NAME}x", "valorx"},
      {"a$ZELVO_TEST_UNSET-b", "a-b"},
      {"sem referência", "sem referência"},
      {"preço $", "preço $"},
      {"$/x", "$/x"},
      {"${}x", "x"},
      {"${ZELVO_TEST_NAME", "ZELVO_TEST_NAME"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(utils::ExpandEnvironment(text), expected) << text;
}

TEST(RefreshProcessPath, SetsTheWidenedPathOnce) {
  EnvOverride home("HOME", kHome);
  {
    EnvOverride path("PATH", std::nullopt);
    RefreshProcessPath();
    EXPECT_STREQ(std::getenv("PATH"), kPlatform.c_str());
  }
  {
    EnvOverride path("PATH", "$HOME/bin:/usr/bin::/usr/bin/");
    RefreshProcessPath();
    // Copied into a string because the next refresh may set PATH again, which can invalidate the
    // pointer getenv returned.
    std::string first = std::getenv("PATH");
    EXPECT_EQ(first, "/home/ana/bin:/usr/bin:" + kPlatform);
    RefreshProcessPath();
    EXPECT_EQ(std::string(std::getenv("PATH")), first);
  }
}

// Eight threads refresh 50 times each, so 400 calls work on the same variable. The result must
// equal that of a single refresh, and PATH is read only after the joins.
TEST(RefreshProcessPath, ConcurrentRefreshesAgree) {
  EnvOverride home("HOME", kHome);
  EnvOverride path("PATH", "/usr/bin:/bin:/usr/bin/");
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([] {
      for (int j = 0; j < 50; ++j) RefreshProcessPath();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::string(std::getenv("PATH")), "/usr/bin:/bin:" + kPlatform);
}

}  // namespace
}  // namespace zelvo::environment
