/*
 * Compares the text, path, time, JSON, error and file helpers with literal expected values. The
 * text tests only call a function and check what comes back, while the time formatting test also
 * switches the process-wide TZ variable and has to unset it when done. The file tests work in a
 * folder of their own, made before and removed after each test. They read the results back from
 * disk and count the folder's entries, so a leftover temporary file shows up as a wrong count.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "utils/clean_path.hpp"
#include "utils/error.hpp"
#include "utils/files.hpp"
#include "utils/json.hpp"
#include "utils/quote.hpp"
#include "utils/time_format.hpp"

namespace zelvo::utils {
namespace {

// Printable text outside ASCII stays as it is, while control characters, bytes that are not UTF-8
// and invisible code points become escapes. The expected values are raw strings, so their
// backslashes are literal characters of the output.
TEST(QuoteEscaped, EscapesLikeTheQuotedForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"aspas \" e \\ barra", R"("aspas \" e \\ barra")"},
      {"a\nb\rc\td\be\ff\ag\vh", R"("a\nb\rc\td\be\ff\ag\vh")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"\x7f", R"("\x7f")"},
      {"São Paulo — ação", R"("São Paulo — ação")"},
      {"\xff\xfe", R"("\xff\xfe")"},
      {"\u200b", R"("\u200b")"},
      {"\U000E0001", R"("\U000e0001")"},
      {"emoji 😀", R"("emoji 😀")"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(QuoteEscaped(input), expected) << input;
}

// A ".." removes the name before it. In "a/../.." the first one cancels "a" and the second has
// nothing left to cancel, so ".." remains; in a rooted path such as "/a/b/../../.." the surplus
// one is dropped at "/". Names like "..b" and "..." are ordinary.
TEST(CleanPath, FollowsLexicalRules) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "."},           {"/", "/"},          {"/..", "/"},          {"a//b", "a/b"},
      {"a/./b/", "a/b"},   {"a/../b", "b"},     {"../a", "../a"},      {"a/../..", ".."},
      {"/a/b/../../..", "/"}, {"./", "."},      {"/x/./y/../z/", "/x/z"}, {"..", ".."},
      {"../../a/..", "../.."}, {"a/b/../../../c", "../c"}, {"/.a/..b/...", "/.a/..b/..."},
      {"//a///b//", "/a/b"}, {"a/..", "."},     {"/a/..", "/"},        {"../a/b/..", "../a"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(CleanPath(input), expected) << input;
  // The joined path is cleaned as well: "/home/u/../v/x" loses "u" to the "..".
  EXPECT_EQ(JoinPath("/home/u", "../v/x"), "/home/v/x");
  EXPECT_EQ(RelativePath("/p", "/p/.zelvo/config.json"), ".zelvo/config.json");
  EXPECT_EQ(RelativePath("/p", "/p"), ".");
  EXPECT_EQ(RelativePath("/p/q", "/p/r"), "../r");
  EXPECT_EQ(BaseName("/a/b.txt"), "b.txt");
  EXPECT_EQ(DirName("/a/b.txt"), "/a");
  EXPECT_EQ(DirName("b.txt"), ".");
}

TEST(TimeFormat, WritesTheFixedForms) {
  // The local forms depend on TZ, and tzset makes the C library read the new value before the
  // first conversion.
  setenv("TZ", "America/Sao_Paulo", 1);
  tzset();
  // 2024-03-05T09:07:03Z is 06:07:03 in São Paulo (UTC-3, no daylight saving).
  TimePoint instant = Clock::from_time_t(1709629623);
  EXPECT_EQ(FormatRFC3339(instant), "2024-03-05T06:07:03-03:00");
  EXPECT_EQ(FormatRFC3339UTC(instant), "2024-03-05T09:07:03Z");
  EXPECT_EQ(FormatFolderStamp(instant), "2024-03-05-06-07-03");
  EXPECT_EQ(FormatSessionID(instant), "20240305-060703");
  EXPECT_EQ(FormatDate(instant), "2024-03-05");
  // The same instant under UTC ends in "Z", not in "+00:00".
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(FormatRFC3339(instant), "2024-03-05T09:07:03Z");
  unsetenv("TZ");
  tzset();
}

TEST(TimeFormat, ParsesRFC3339) {
  EXPECT_EQ(ParseRFC3339("2024-03-05T06:07:03-03:00"), Clock::from_time_t(1709629623));
  // The fraction is dropped, so .123 compares equal to the whole second.
  EXPECT_EQ(ParseRFC3339("2024-03-05T09:07:03.123Z"), Clock::from_time_t(1709629623));
  EXPECT_FALSE(ParseRFC3339("2024-03-05 09:07:03").has_value());
  EXPECT_FALSE(ParseRFC3339("ontem").has_value());
}

TEST(Json, DumpsInvalidUTF8AsReplacementAndFormatsValues) {
  Json value = {{"b", "x\xff"}, {"a", 1}};
  // Keys come out sorted although "b" was given first, and the stray 0xff byte becomes EF BF BD,
  // the UTF-8 form of U+FFFD.
  EXPECT_EQ(DumpJSON(value), "{\"a\":1,\"b\":\"x\xEF\xBF\xBD\"}");
  EXPECT_EQ(DumpJSONFile(Json::object({{"k", true}})), "{\n  \"k\": true\n}\n");
  EXPECT_EQ(FormatValue(Json{{"z", "1"}, {"a", Json{{"n", 2}}}}), "map[a:map[n:2] z:1]");
  EXPECT_FALSE(ParseJSON("{").has_value());
  EXPECT_TRUE(ParseJSON("[1,2]").has_value());
}

TEST(Error, WrapKeepsSentinelAndPayload) {
  const Error sentinel = Sentinel("test-sentinel", "sentinela");
  // Each %w is replaced by the message of the error being wrapped, so the text grows from the
  // inside out: "sentinela", "dentro: sentinela", "fora: dentro: sentinela".
  Error wrapped = Wrap(Wrap(sentinel.WithPayload(404), "dentro: %w"), "fora: %w");
  EXPECT_EQ(wrapped.message(), "fora: dentro: sentinela");
  EXPECT_TRUE(Is(wrapped, sentinel));
  // Equal text is not enough to match a sentinel.
  EXPECT_FALSE(Is(Error("sentinela"), sentinel));
  ASSERT_NE(PayloadOf<int>(wrapped), nullptr);
  EXPECT_EQ(*PayloadOf<int>(wrapped), 404);
}

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs and neighbouring tests out of each
    // other's folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("zelvo-atomic-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(AtomicWrite, KeepsModeAndWritesThroughLinks) {
  ASSERT_TRUE(WriteFileText(Path("real.toml"), "old", 0600));
  ::chmod(Path("real.toml").c_str(), 0600);
  // The link's target is relative, so it has to be resolved from the link's own folder and not
  // from the working directory.
  std::filesystem::create_symlink("real.toml", dir_ / "link.toml");

  ASSERT_TRUE(WriteFileAtomic(Path("link.toml"), "new"));

  // Renaming over the link itself would leave a regular file here and the old text in real.toml.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.toml"));
  EXPECT_EQ(*ReadFileText(Path("real.toml")), "new");
  struct stat info {};
  ::stat(Path("real.toml").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // No temporary file is left beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 2);
}

TEST_F(AtomicWrite, FailsCleanlyWhenTheFolderIsMissing) {
  auto result = WriteFileAtomic(Path("missing/x.json"), "{}");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message().find("missing"), std::string::npos);
}

TEST_F(AtomicWrite, NewFilesGoThroughATemporaryFileRenamedIntoPlace) {
  // A hard link to the old file shows whether the path was rewritten in
  // place (O_TRUNC) or replaced by a rename: only the rename leaves it.
  ASSERT_TRUE(WriteFileText(Path("START.md"), "antigo"));
  ASSERT_EQ(::link(Path("START.md").c_str(), Path("seen-by-reader").c_str()), 0);
  // The mode is given for a file that already exists, and the 0640 check below shows that it
  // reaches the replacement too.
  ASSERT_TRUE(WriteFileText(Path("START.md"), "novo", 0640));
  EXPECT_EQ(*ReadFileText(Path("START.md")), "novo");
  EXPECT_EQ(*ReadFileText(Path("seen-by-reader")), "antigo");
  struct stat info {};
  ::stat(Path("START.md").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 2);
}

TEST_F(AtomicWrite, FailedReplacementsLeaveNoTemporaryFile) {
  // A file cannot be renamed over a folder, so both writers fail at a point where a temporary file
  // may already exist. The count of 1 below is config.toml itself; the iterator does not descend
  // into "inside".
  std::filesystem::create_directories(dir_ / "config.toml" / "inside");
  EXPECT_FALSE(WriteFileAtomic(Path("config.toml"), "x = 1\n"));
  EXPECT_FALSE(WriteFileText(Path("config.toml"), "x = 1\n"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

TEST_F(AtomicWrite, RefusesAFileWithoutWritePermission) {
  // A rename needs write permission on the folder only, so a 0444 file would be replaced without
  // complaint unless its own mode is looked at first.
  ASSERT_TRUE(WriteFileText(Path("config.toml"), "model = \"x\"\n", 0444));
  auto written = WriteFileAtomic(Path("config.toml"), "outro\n");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(), Path("config.toml") +
                                           " é somente leitura (modo 0444): libere a escrita (chmod u+w) e rode de novo");
  EXPECT_EQ(*ReadFileText(Path("config.toml")), "model = \"x\"\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace zelvo::utils
