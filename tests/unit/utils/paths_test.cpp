/*
 * Checks how typed path text becomes an absolute path, how the home folder is chosen, and how
 * folders are created and tested, using real files under a temporary root. The fixture changes
 * HOME and the current folder, and one helper changes the umask, all of which belong to the whole
 * process, so these tests cannot share a process with others running at the same time. SetUp
 * builds the tree and redirects that state; TearDown puts it back before deleting the tree. The
 * tests outside the fixture work on plain values and touch no files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "utils/paths.hpp"
#include "utils/trim_space.hpp"
#include "env_override.hpp"

namespace zelvo::utils {
namespace {

using zelvo::utils::testing::EnvOverride;

// The umask can be read this way only by setting it, so it is 0 for a moment and then restored. A
// file created by another thread in between would get wider permissions.
mode_t CurrentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A fresh folder per test, used as HOME and as the current folder.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelvo-paths-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ + "/home");
    std::filesystem::create_directories(root_ + "/cwd");
    // Saved before the change below, since TearDown has to leave the temporary tree before
    // removing it.
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(root_ + "/cwd");
    // Held in an optional because the value depends on the folder made above, and so that TearDown
    // can end the override at a chosen moment.
    home_.emplace("HOME", root_ + "/home");
  }
  void TearDown() override {
    home_.reset();
    std::filesystem::current_path(previous_dir_);
    // Gives the owner full access to the root again in case a test narrowed it, so that its
    // entries can be deleted. The removal below takes an error code, so a leftover does not throw
    // out of the teardown.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string root_;
  std::filesystem::path previous_dir_;
  std::optional<EnvOverride> home_;
};

TEST_F(PathsTest, ExpandPathResolvesHomeVariablesAndRelativePaths) {
  EnvOverride var("ZELVO_TEST_VAR", "valor");
  EnvOverride unset("ZELVO_TEST_UNSET", std::nullopt);
  const std::string home = root_ + "/home";
  const std::string cwd = root_ + "/cwd";
  // Expansion comes before cleaning: an unset variable becomes empty text, so
  // /a/$ZELVO_TEST_UNSET/b turns into /a//b and then /a/b. A path that is nothing but an unset
  // variable ends as the current folder. A $ with no name after it stays as it is, and ~ counts
  // only at the start, alone or before a slash or backslash, so ~user is an ordinary relative
  // name.
  const std::pair<std::string, std::string> cases[] = {
      {"~", home},
      {"  ~  ", home},
      {"~/x", home + "/x"},
      {"~/", home},
      {"~\\x", home + "/x"},
      {"$HOME/x", home + "/x"},
      {"${HOME}/x", home + "/x"},
      {"/a/$ZELVO_TEST_VAR/b", "/a/valor/b"},
      {"/a/${ZELVO_TEST_VAR}b", "/a/valorb"},
      {"/a/$ZELVO_TEST_UNSET/b", "/a/b"},
      {"/a/${ZELVO_TEST_UNSET}", "/a"},
      {"$ZELVO_TEST_UNSET", cwd},
      {"/a/b$", "/a/b$"},
      {"/a/$/b", "/a/$/b"},
      {"/a/${}/b", "/a/b"},
      {"rel", cwd + "/rel"},
      {"./rel/../other", cwd + "/other"},
      {"..", root_},
      {"/a//b/./c/..", "/a/b"},
      {"/x/~/y", "/x/~/y"},
      {"~user", cwd + "/~user"},
  };
  for (const auto& [input, expected] : cases) {
    auto expanded = ExpandPath(input);
    ASSERT_TRUE(expanded) << input << ": " << expanded.error().message();
    EXPECT_EQ(*expanded, expected) << input;
  }
}

TEST_F(PathsTest, ExpandPathRefusesBlankText) {
  // The last text holds a no-break space and an ideographic space, so blankness is judged by
  // Unicode spaces as well as ASCII ones.
  for (const std::string input : {"", "   ", "\t\n ", "\u00A0 \u3000"}) {
    auto expanded = ExpandPath(input);
    ASSERT_FALSE(expanded) << "[" << input << "]";
    EXPECT_EQ(expanded.error().message(), "caminho é obrigatório");
  }
}

TEST_F(PathsTest, HomeDirFallsBackToTheAccountWhenHomeIsUnset) {
  // This override lies on top of the fixture's and ends with the test body, before TearDown ends
  // the outer one.
  EnvOverride no_home("HOME", std::nullopt);
  auto home = HomeDir();
  // The account database of a test machine always names a home folder.
  ASSERT_TRUE(home) << home.error().message();
  EXPECT_FALSE(home->empty());
  auto expanded = ExpandPath("~/x");
  ASSERT_TRUE(expanded);
  // A home of / already ends in a slash, so joining must give /x and not //x.
  EXPECT_EQ(*expanded, *home == "/" ? "/x" : *home + "/x");
}

TEST(ChooseHomeDir, UnderSudoTheInvokingAccountsHomeWinsOverHome) {
  const UserAccount ana{"ana", "/home/ana", 1000, 1000, {}};
  EXPECT_EQ(ChooseHomeDir(ana, "/root").value_or("?"), "/home/ana");
  EXPECT_EQ(ChooseHomeDir(ana, "").value_or("?"), "/home/ana");
  // An account without a home is an error naming it, never root's HOME.
  auto homeless = ChooseHomeDir(UserAccount{"bia", "", 1001, 1001, {}}, "/root");
  ASSERT_FALSE(homeless);
  EXPECT_NE(homeless.error().message().find("bia"), std::string::npos) << homeless.error().message();
  // With no invoking account, the HOME value is used as given.
  EXPECT_EQ(ChooseHomeDir(std::nullopt, "/home/var").value_or("?"), "/home/var");
}

TEST_F(PathsTest, AbsolutePathCleansAgainstTheCurrentFolder) {
  EXPECT_EQ(AbsolutePath("a/./b/").value(), root_ + "/cwd/a/b");
  // Empty text means the current folder here, unlike in ExpandPath, which refuses it.
  EXPECT_EQ(AbsolutePath("").value(), root_ + "/cwd");
  EXPECT_EQ(AbsolutePath("/p/../q").value(), "/q");
}

// Both checks follow symbolic links: a link to a folder counts as a folder, and a link whose
// target is missing counts as not existing although the link itself is there.
TEST_F(PathsTest, IsDirAndPathExistsTellFilesFoldersAndMissingPaths) {
  const std::string file = root_ + "/file.txt";
  std::ofstream(file) << "x";
  const std::string dangling = root_ + "/dangling";
  ASSERT_EQ(::symlink("/nowhere/at/all", dangling.c_str()), 0);
  const std::string link_to_dir = root_ + "/link";
  ASSERT_EQ(::symlink((root_ + "/home").c_str(), link_to_dir.c_str()), 0);

  EXPECT_TRUE(IsDir(root_));
  EXPECT_TRUE(IsDir(link_to_dir));
  EXPECT_FALSE(IsDir(file));
  EXPECT_FALSE(IsDir(root_ + "/missing"));
  EXPECT_TRUE(PathExists(file));
  EXPECT_TRUE(PathExists(root_));
  EXPECT_FALSE(PathExists(root_ + "/missing"));
  EXPECT_FALSE(PathExists(dangling));
}

TEST_F(PathsTest, EnsureDirCreatesEveryLevel) {
  const std::string deep = root_ + "/a/b/c";
  ASSERT_TRUE(EnsureDir(deep));
  EXPECT_TRUE(IsDir(deep));
  struct stat info {};
  ASSERT_EQ(::stat(deep.c_str(), &info), 0);
  // The mode asked for is 0755, less whatever the umask removes: with 022 the folder gets 0755,
  // with 077 it gets 0700. Comparing against the live umask keeps the test valid on any machine.
  EXPECT_EQ(info.st_mode & 0777, 0755 & ~CurrentUmask());
  EXPECT_TRUE(EnsureDir(deep)) << "an existing folder is fine";
  EXPECT_TRUE(EnsureDir("rel/inner"));
  EXPECT_TRUE(IsDir(root_ + "/cwd/rel/inner"));

  // Only the folders above the last component are made; the file itself must not appear.
  ASSERT_TRUE(EnsureParent(root_ + "/p/q/file.md"));
  EXPECT_TRUE(IsDir(root_ + "/p/q"));
  EXPECT_FALSE(PathExists(root_ + "/p/q/file.md"));
}

TEST_F(PathsTest, EnsureDirFailsWhereAFileStands) {
  const std::string file = root_ + "/file.txt";
  std::ofstream(file) << "x";
  auto made = EnsureDir(file + "/sub");
  ASSERT_FALSE(made);
  // The message names the level that could not be used, the file itself, and not the deeper folder
  // that was asked for.
  EXPECT_EQ(made.error().message(), "mkdir " + file + ": Not a directory");
  // An existing path is accepted only when it is a folder, so a file in that place is an error.
  EXPECT_FALSE(EnsureDir(file));
  EXPECT_FALSE(EnsureDir(""));
}

// Whatever the check does to find out whether writing works, the folder must be empty again
// afterwards.
TEST_F(PathsTest, IsWritableDirLeavesNoProbeBehind) {
  const std::string folder = root_ + "/home";
  ASSERT_TRUE(IsWritableDir(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(PathsTest, IsWritableDirRefusesWhatIsNotAFolder) {
  const std::string file = root_ + "/file.txt";
  std::ofstream(file) << "x";
  // A file and a missing path share one error, so callers cannot tell them apart by the message.
  for (const std::string& path : {file, root_ + "/missing"}) {
    auto writable = IsWritableDir(path);
    ASSERT_FALSE(writable) << path;
    EXPECT_EQ(writable.error().message(), "caminho não é um diretório");
  }
}

TEST_F(PathsTest, IsWritableDirReportsAReadOnlyFolder) {
  // Permission bits do not stop root from writing, so the refusal cannot be produced under that
  // account.
  if (::geteuid() == 0) GTEST_SKIP() << "root can write in any folder";
  const std::string folder = root_ + "/readonly";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  // The result is kept and the mode restored before any ASSERT, because a failed ASSERT returns at
  // once and would leave the folder read-only.
  auto writable = IsWritableDir(folder);
  ::chmod(folder.c_str(), 0755);
  ASSERT_FALSE(writable);
  EXPECT_NE(writable.error().message().find("Permission denied"), std::string::npos)
      << writable.error().message();
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Spaces are removed only at the ends, so the one inside "a b" stays. Trimming goes by whole
// characters: U+00A0 and U+3000 take two and three bytes in UTF-8 and disappear completely, while
// é keeps both of its bytes.
TEST(TrimSpace, RemovesAsciiAndUnicodeSpaceAtBothEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  a b  ", "a b"},
      {"\u00A0ação\u3000", "ação"},
      {"\u2028x\u205F", "x"},
      {"é", "é"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(TrimSpace(input), expected) << input;
  EXPECT_TRUE(IsBlank(" \u00A0 "));
  EXPECT_FALSE(IsBlank(" . "));
}

}  // namespace
}  // namespace zelvo::utils
