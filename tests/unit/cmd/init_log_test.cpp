// The persistent init log: its name from the start time, the counter of a
// second run in the same second, its permissions, and a folder that cannot
// be made.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/scoped_env.hpp"
#include "cmd/init_log.hpp"

namespace zelvo::cmd {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(InitLogTest, NamedByTheStartTimeWithACounterForTheSameSecond) {
  const mode_t saved_umask = ::umask(022);  // the usual one, whatever the test runner has
  zelvo::testing::TempFolder project("zelvo-init-log");
  const auto start = utils::Clock::now();
  const std::string base = project / (".zelvo/logs/init-" + utils::FormatFolderStamp(start));
  for (const std::string& expected : {base + ".log", base + "-2.log", base + "-3.log"}) {
    auto log = CreateInitLog(project.path(), start);
    ASSERT_TRUE(log.has_value()) << log.error().message();
    EXPECT_EQ(log->path, expected);
    *log->file << "linha\n";
    log->file->flush();
    std::ifstream written(expected);
    std::string line;
    std::getline(written, line);
    EXPECT_EQ(line, "linha");
    EXPECT_EQ(ModeOf(expected), 0644u);
  }
  EXPECT_EQ(ModeOf(project / ".zelvo/logs"), 0755u);
  EXPECT_EQ(ModeOf(project / ".zelvo"), 0755u);
  ::umask(saved_umask);
}

TEST(InitLogTest, ProjectStateFolderThatIsAFile) {
  zelvo::testing::TempFolder project("zelvo-init-log");
  std::ofstream(project / ".zelvo") << "não é pasta";
  auto log = CreateInitLog(project.path(), utils::Clock::now());
  ASSERT_FALSE(log.has_value());
  EXPECT_THAT(log.error().message(), StartsWith("não foi possível criar a pasta de logs: "));
  EXPECT_THAT(log.error().message(), HasSubstr(project / ".zelvo"));
}

}  // namespace
}  // namespace zelvo::cmd
