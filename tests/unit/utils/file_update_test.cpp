// The locked read-change-write of files other writers may change at once,
// and the temporary names every writer uses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../support/files.hpp"
#include "../support/scoped_env.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"

// An outside write that lands between an update's last check and its rename
// hits a window of microseconds, too short to aim at from another process:
// the test program's own rename() makes the queued write there first, one
// per rename.
namespace {
std::deque<std::function<void()>> writes_before_rename;
}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
  if (!writes_before_rename.empty()) {
    const std::function<void()> write = std::move(writes_before_rename.front());
    writes_before_rename.pop_front();
    write();
  }
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace zelvo::utils {
namespace {

using zelvo::testing::ReadAll;
using zelvo::testing::WriteAll;

class FileUpdateTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_ / name; }
  zelvo::testing::TempFolder folder_{"zelvo-update"};
  const std::string& root_ = folder_.path();
};

FileChange Append(const std::string& line) {
  return [line](const std::optional<std::string>& current) -> Result<std::optional<std::string>> {
    return current.value_or("") + line;
  };
}

TEST_F(FileUpdateTest, CreatesChangesAndLeavesAloneWhenAskedTo) {
  const std::string note = Path("nota.md");
  EXPECT_EQ(UpdateFileAtomic(note, Append("a\n"), 0640), true);
  EXPECT_EQ(ReadAll(note), "a\n");
  struct stat info {};
  ASSERT_EQ(::stat(note.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  ::chmod(note.c_str(), 0600);
  EXPECT_EQ(UpdateFileAtomic(note, Append("b\n")), true);
  EXPECT_EQ(ReadAll(note), "a\nb\n");
  ASSERT_EQ(::stat(note.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u) << "an existing note keeps its mode";

  auto keep = [](const std::optional<std::string>&) -> Result<std::optional<std::string>> { return std::nullopt; };
  EXPECT_EQ(UpdateFileAtomic(note, keep), false);
  EXPECT_EQ(ReadAll(note), "a\nb\n");
}

TEST_F(FileUpdateTest, ReadOnlyFilesAndLinksAreRefusedUntouched) {
  const std::string read_only = Path("somente-leitura.md");
  WriteAll(read_only, "texto\n");
  ::chmod(read_only.c_str(), 0444);
  auto refused = UpdateFileAtomic(read_only, Append("mais"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(Is(refused.error(), ErrReadOnly)) << refused.error().message();
  EXPECT_EQ(ReadAll(read_only), "texto\n");

  const std::string secret = Path("segredo");
  WriteAll(secret, "chave privada\n");
  const std::string link = Path("chave.md");
  std::filesystem::create_symlink(secret, link);
  ASSERT_FALSE(UpdateFileAtomic(link, Append("mais")));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(secret), "chave privada\n");
}

// Another writer outside zelvo's lock changes the file between the read and
// the rename: the change is made again on its text, so neither is lost.
TEST_F(FileUpdateTest, AChangeMadeDuringTheUpdateIsKept) {
  const std::string note = Path("nota.md");
  WriteAll(note, "inicio\n");
  int rounds = 0;
  auto change = [&](const std::optional<std::string>& current) -> Result<std::optional<std::string>> {
    if (++rounds == 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a new modification time
      WriteAll(note, *current + "do editor\n");
    }
    return *current + "do zelvo\n";
  };
  ASSERT_EQ(UpdateFileAtomic(note, change), true);
  EXPECT_EQ(rounds, 2);
  EXPECT_EQ(ReadAll(note), "inicio\ndo editor\ndo zelvo\n");
}

// Appends the way a logger does: open, write at the end, close.
void AppendTo(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// An appender writes to the file in place while an update replaces it:
// lines that reach a file after zelvo's last look at it, in whatever order
// the windows come, end up in the note once, and so does zelvo's own line.
TEST_F(FileUpdateTest, LinesAppendedInTheWindowsOfOneUpdateAreAllKept) {
  struct Case {
    const char* name;
    int window_writes;  // appends made between a check and its rename
    int appended_in_round;  // the round whose change also appends (0: none)
  };
  const std::vector<Case> cases = {
      {"one window", 1, 0},
      {"a window, then an append to the file placed", 1, 2},
      {"a window, then another window on the file placed", 2, 0},
      {"an append, then a window", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string note = Path("nota.md");
    WriteAll(note, "inicio\n");
    const int descriptors = OpenDescriptors();
    int line = 0;
    auto append_next = [&] { AppendTo(note, fmt::format("linha {}\n", ++line)); };
    for (int i = 0; i < c.window_writes; ++i) writes_before_rename.push_back(append_next);
    int rounds = 0;
    auto change = [&](const std::optional<std::string>& current) -> Result<std::optional<std::string>> {
      if (++rounds == c.appended_in_round) append_next();
      return current.value_or("") + "do zelvo\n";
    };
    const auto updated = UpdateFileAtomic(note, change);
    writes_before_rename.clear();
    ASSERT_TRUE(updated) << updated.error().message();
    EXPECT_TRUE(*updated);
    std::string expected = "inicio\n";
    for (int n = 1; n <= line; ++n) expected += fmt::format("linha {}\n", n);
    EXPECT_EQ(ReadAll(note), expected + "do zelvo\n");
    EXPECT_EQ(Listing(root_), std::vector<std::string>{"nota.md"}) << "no temporary file stays";
    EXPECT_EQ(OpenDescriptors(), descriptors) << "every file the update held is closed";
    std::filesystem::remove(note);
  }
}

// A writer that saves the whole file in the middle of an update saw what was
// in place: its text is the new base, changed once more, whether it wrote the
// file over or put a new one in its place.
TEST_F(FileUpdateTest, AWholeRewriteDuringTheUpdateIsTheNewBase) {
  const std::string note = Path("nota.md");
  const std::vector<std::pair<std::string, std::function<void()>>> rewrites = {
      {"written over", [&] { WriteAll(note, "do editor\n"); }},
      {"put in its place",
       [&] {
         WriteAll(Path("salvo"), "do editor\n");
         std::filesystem::rename(Path("salvo"), note);
       }},
  };
  for (const auto& [name, rewrite] : rewrites) {
    SCOPED_TRACE(name);
    WriteAll(note, "inicio\n");
    writes_before_rename.push_back([&] { AppendTo(note, "linha 1\n"); });
    int rounds = 0;
    auto change = [&](const std::optional<std::string>& current) -> Result<std::optional<std::string>> {
      if (++rounds == 2) rewrite();
      return current.value_or("") + "do zelvo\n";
    };
    const auto updated = UpdateFileAtomic(note, change);
    writes_before_rename.clear();
    ASSERT_TRUE(updated) << updated.error().message();
    EXPECT_EQ(ReadAll(note), "do editor\ndo zelvo\n");
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(Listing(root_), std::vector<std::string>{"nota.md"});
  }
}

// An appender that opened the file just before the rename writes only after
// the update has looked at the replaced file: the update waits for it to let
// go of that file, then takes its line in.
TEST_F(FileUpdateTest, AWriterStillHoldingTheReplacedFileIsWaitedFor) {
  const std::string note = Path("nota.md");
  WriteAll(note, "inicio\n");
  std::thread late;
  writes_before_rename.push_back([&] {
    const int fd = ::open(note.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    late = std::thread([fd] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::string line = "linha tardia\n";
      EXPECT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
      ::close(fd);
    });
  });
  const auto updated = UpdateFileAtomic(note, Append("do zelvo\n"));
  if (late.joinable()) late.join();
  writes_before_rename.clear();
  ASSERT_TRUE(updated) << updated.error().message();
  EXPECT_EQ(ReadAll(note), "inicio\nlinha tardia\ndo zelvo\n");
}

// A change that gives up on the text it now sees (the file is no longer what
// it meant to replace) still puts back a line that only reached a replaced
// file: the file in place lacks it.
TEST_F(FileUpdateTest, ALineTakenInIsWrittenEvenWhenTheChangeGivesUp) {
  const std::string note = Path("nota.md");
  WriteAll(note, "inicio\n");
  writes_before_rename.push_back([&] { AppendTo(note, "linha 1\n"); });
  auto change = [](const std::optional<std::string>& current) -> Result<std::optional<std::string>> {
    if (current != "inicio\n") return std::nullopt;
    return std::optional<std::string>("da nuvem\n");
  };
  const auto updated = UpdateFileAtomic(note, change);
  writes_before_rename.clear();
  ASSERT_TRUE(updated) << updated.error().message();
  EXPECT_TRUE(*updated);
  EXPECT_EQ(ReadAll(note), "inicio\nlinha 1\n");
}

// A writer that hits every window would keep an update going, and each file
// it replaced holds a descriptor: the update gives up with a clear error,
// closing them all and leaving no temporary file behind.
TEST_F(FileUpdateTest, AWriterInEveryWindowEndsTheUpdateWithoutLeaks) {
  const std::string note = Path("nota.md");
  WriteAll(note, "inicio\n");
  const int descriptors = OpenDescriptors();
  for (int i = 0; i < 1000; ++i) writes_before_rename.push_back([&] { AppendTo(note, "mais\n"); });
  const auto updated = UpdateFileAtomic(note, Append("do zelvo\n"));
  writes_before_rename.clear();
  ASSERT_FALSE(updated);
  EXPECT_NE(updated.error().message().find("rode de novo"), std::string::npos) << updated.error().message();
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(Listing(root_), std::vector<std::string>{"nota.md"});
}

TEST_F(FileUpdateTest, ParallelAppendsAllLand) {
  const std::string note = Path("compartilhada.md");
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(UpdateFileAtomic(note, Append(fmt::format("{}-{}\n", t, i))));
    });
  }
  for (auto& writer : writers) writer.join();
  const std::string text = ReadAll(note);
  EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')), kThreads * kEach);
}

TEST_F(FileUpdateTest, LongNamesGetShortTemporaryNames) {
  const std::string name = std::string(250, 'n') + ".md";  // 253 bytes: the name plus any suffix would not fit
  ASSERT_TRUE(WriteFileAtomic(Path(name), "texto\n"));
  ASSERT_TRUE(UpdateFileAtomic(Path(name), Append("mais\n")));
  EXPECT_EQ(ReadAll(Path(name)), "texto\nmais\n");
  EXPECT_EQ(BaseName(TemporaryTemplateBeside(Path(name))), ".zelvo-tmp-XXXXXX");
}

TEST(TemporaryNames, OnlyNamesZelvoMakesAreTemporary) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {".zelvo-tmp-a1B2c3", true},         {".nota.md.zelvo-tmp-a1B2c3", true},
      {".nota.md.zelvo-Ab12Cd", true},     {".zelvo-write-check-Ab12Cd", true},
      {".zelvo-tmp-a1B2c", false},         {".zelvo-tmp-a1B2c$", false},
      {"zelvo-tmp-a1B2c3", false},         {".nota.md", false},
      {"nota.md.zelvo-tmp-a1B2c3", false}, {".zelvo-tmp-", false},
  };
  for (const auto& [name, temporary] : cases) EXPECT_EQ(IsZelvoTemporaryName(name), temporary) << name;
}

TEST_F(FileUpdateTest, StaleTemporariesGoYoungOnesAndOthersStay) {
  const auto now = std::chrono::system_clock::now();
  WriteAll(Path(".zelvo-tmp-old123"), "x");
  WriteAll(Path(".nota.md.zelvo-Ab12Cd"), "x");
  WriteAll(Path(".obsidian-keep"), "x");
  WriteAll(Path("alvo"), "x");
  std::filesystem::create_symlink(Path("alvo"), Path(".zelvo-tmp-link12"));
  const auto hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {".zelvo-tmp-old123", ".nota.md.zelvo-Ab12Cd", ".obsidian-keep"}) {
    std::filesystem::last_write_time(Path(name), hour_ago);
  }
  WriteAll(Path(".zelvo-tmp-new123"), "another run is writing this one");

  EXPECT_EQ(RemoveStaleTemporaries(root_, now - std::chrono::seconds(1)), 2);
  EXPECT_FALSE(std::filesystem::exists(Path(".zelvo-tmp-old123")));
  EXPECT_FALSE(std::filesystem::exists(Path(".nota.md.zelvo-Ab12Cd")));
  EXPECT_TRUE(std::filesystem::exists(Path(".zelvo-tmp-new123")));
  EXPECT_TRUE(std::filesystem::exists(Path(".obsidian-keep")));
  EXPECT_TRUE(std::filesystem::is_symlink(Path(".zelvo-tmp-link12")));
  EXPECT_EQ(RemoveStaleTemporaries(Path("nowhere"), now), 0);
}

}  // namespace
}  // namespace zelvo::utils
