/*
 * Tests the folder lock between real processes, made with fork, because a process may lock again a
 * folder it already holds. Children report through their exit status, which the parent collects
 * with waitpid and checks.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../support/files.hpp"
#include "utils/file_lock.hpp"
#include "utils/files.hpp"

namespace zelvo::utils {
namespace {

using namespace std::chrono_literals;

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zelvo-file-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// Each of several processes adds one line to a shared file through a
// read-modify-write; without the lock some of the lines get lost.
TEST_F(FileLockTest, ParallelUpdatesLoseNothing) {
  const std::string path = dir_ + "/obsidian.json";
  ASSERT_TRUE(WriteFileText(path, ""));
  constexpr int kProcesses = 12;
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Both the read and the write happen inside the callback, under the lock. The child then
      // leaves through _exit, so it never runs TearDown, which would delete the folder its
      // siblings still use.
      auto updated = UpdateLocked(path, [&]() -> Result<void> {
        std::string text = ZELVO_TRY(ReadFileText(path));
        std::this_thread::sleep_for(10ms);  // widens the window a lost update needs
        return WriteFileAtomic(path, text + "vault " + std::to_string(i) + "\n");
      });
      ::_exit(updated ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string text = *ReadFileText(path);
  for (int i = 0; i < kProcesses; ++i) {
    EXPECT_NE(text.find("vault " + std::to_string(i) + "\n"), std::string::npos) << i << "\n" << text;
  }
}

TEST_F(FileLockTest, AnotherProcessIsRefusedAndThisOneMayLockAgain) {
  auto held = LockFolder(dir_, 0ms);
  ASSERT_TRUE(held);
  auto again = LockFolder(dir_ + "/sub/not-yet-created", 0ms);  // the nearest existing folder: dir_
  ASSERT_TRUE(again) << "the same process may lock a folder it holds";

  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Waits at most 100 ms for the lock; the child exits with 0 only if the refusal is ErrLocked.
    auto other = LockFolder(dir_, 100ms);
    ::_exit(!other && Is(other.error(), ErrLocked) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a second process must not get the lock";

  // Released only with the last holder.
  { FolderLock dropped = std::move(*again); }
  *held = FolderLock();
  // Both holders have let go by now, so a new process must get the lock without waiting.
  pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) ::_exit(LockFolder(dir_, 0ms) ? 0 : 1);
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace zelvo::utils
