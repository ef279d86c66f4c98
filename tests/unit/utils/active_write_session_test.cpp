// The active write session and the two managed entry points that use it.
#include <sys/stat.h>

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "utils/active_write_session.hpp"
#include "utils/managed_write.hpp"
#include "write_session_support.hpp"

namespace zelvo::utils::write_testing {
namespace {

// Runs the managed entry points in a temporary workspace, with an active session or without one.
// The active session outlives a single call, so each test must end with the slot empty.
class ManagedWriteTest : public TempWorkspace {
 protected:
  void SetUp() override {
    TempWorkspace::SetUp();
    // Fixes the mask so that the mode checks do not depend on the shell that started the tests:
    // 022 turns 0777 into 0755 and 0666 into 0644.
    previous_umask_ = ::umask(022);
  }
  void TearDown() override {
    // Tests run in the same process may share a thread, so a session left in the slot would catch
    // the next test's writes.
    ClearActiveWriteSession();
    ::umask(previous_umask_);
    TempWorkspace::TearDown();
  }
  // The folder and the time are set here over whatever the caller passed; other options, such as
  // Force or Resolver, go through unchanged.
  std::shared_ptr<WriteSession> Open(WriteSessionOptions options = {}) {
    options.ProjectDir = project_;
    options.Now = FixedNow();
    auto session = NewWriteSession(std::move(options));
    EXPECT_TRUE(session);
    return *session;
  }
  static unsigned ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Keeps the nine permission bits and drops the file type, so the result compares directly with
    // values such as 0755.
    return info.st_mode & 0777;
  }

  mode_t previous_umask_ = 022;
};

TEST_F(ManagedWriteTest, SlotIsEmptyUntilSetAndAfterClear) {
  EXPECT_EQ(ActiveWriteSession(), nullptr);
  auto session = Open();
  SetActiveWriteSession(session);
  EXPECT_EQ(ActiveWriteSession(), session);
  ClearActiveWriteSession();
  EXPECT_EQ(ActiveWriteSession(), nullptr);
}

// Covers an early return with an error and a thrown exception. In both the scope's destructor does
// the clearing, with no call by the step itself.
TEST_F(ManagedWriteTest, ScopeClearsTheSlotOnEveryWayOut) {
  auto session = Open();
  auto failing_step = [&]() -> Result<void> {
    ActiveWriteSessionScope scope(session);
    EXPECT_EQ(ActiveWriteSession(), session);
    return Fail("falhou");
  };
  EXPECT_FALSE(failing_step());
  EXPECT_EQ(ActiveWriteSession(), nullptr);

  try {
    ActiveWriteSessionScope scope(session);
    throw std::runtime_error("interrompido");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ActiveWriteSession(), nullptr);
}

TEST_F(ManagedWriteTest, AnotherThreadDoesNotSeeTheSession) {
  ActiveWriteSessionScope scope(Open());
  // Starts with a real session, so a null afterwards can only have come from the other thread.
  std::shared_ptr<WriteSession> seen_elsewhere = Open();
  std::thread([&] { seen_elsewhere = ActiveWriteSession(); }).join();
  EXPECT_EQ(seen_elsewhere, nullptr);
  EXPECT_NE(ActiveWriteSession(), nullptr);
}

TEST_F(ManagedWriteTest, EntryPointsGoThroughTheActiveSession) {
  WriteAll(P("config.json"), "{}\n");
  // config.json already exists and its call passes false, yet it is replaced because the session
  // was opened with Force. The manifest lists the three changes in call order.
  auto session = Open({.Force = true});
  ActiveWriteSessionScope scope(session);
  ASSERT_TRUE(EnsureManagedDir(P("agents"), false));
  ASSERT_TRUE(WriteFileIfMissing(P("agents/dev.md"), "dev\n", false));
  ASSERT_TRUE(WriteFileIfMissing(P("config.json"), "{\"a\":1}\n", false));
  ASSERT_EQ(session->manifest().Files.size(), 3u);
  EXPECT_EQ(session->manifest().Files[0].Action, "create-directory");
  EXPECT_EQ(session->manifest().Files[1].Action, "create-file");
  EXPECT_EQ(session->manifest().Files[2].Action, "replace");
  EXPECT_EQ(ReadAll(P("config.json")), "{\"a\":1}\n");
}

// A preserved folder comes back as an error, so a caller has to check for ErrSkipped to tell it
// from a real failure.
TEST_F(ManagedWriteTest, PreservedFolderIsReportedAsSkippedThroughTheEntryPoint) {
  MakeDirWithChild(P("agents"));
  auto resolver = std::make_shared<ScriptedResolver>();
  resolver->dir_answers.emplace_back(StrategyPreserve);
  ActiveWriteSessionScope scope(Open({.Resolver = resolver}));
  auto result = EnsureManagedDir(P("agents"), false);
  ASSERT_FALSE(result);
  EXPECT_TRUE(Is(result.error(), ErrSkipped));
}

TEST_F(ManagedWriteTest, WithoutSessionFoldersAreCreatedWithTheirParents) {
  ASSERT_TRUE(EnsureManagedDir(P("a/b/c"), false));
  EXPECT_TRUE(IsDirectory(P("a/b/c")));
  EXPECT_EQ(ModeOf(P("a")), 0755u);
  EXPECT_EQ(ModeOf(P("a/b/c")), 0755u);
  ASSERT_TRUE(EnsureManagedDir(P("a/b/c"), true)) << "an existing folder is fine";
  EXPECT_FALSE(Exists(P(".zelvo/manifest.json")));
}

TEST_F(ManagedWriteTest, WithoutSessionAFileInTheWayIsAnError) {
  WriteAll(P("a"), "arquivo\n");
  auto result = EnsureManagedDir(P("a/b"), false);
  ASSERT_FALSE(result);
  // The path is built from the top down, so the error names "a", the file in the way, and not the
  // requested "a/b".
  EXPECT_EQ(result.error().message(), "mkdir " + P("a") + ": Not a directory");
  EXPECT_EQ(ReadAll(P("a")), "arquivo\n");
}

TEST_F(ManagedWriteTest, WithoutSessionFilesAreCreatedOrSkipped) {
  ASSERT_TRUE(WriteFileIfMissing(P("x/y/novo.md"), "primeiro\n", false));
  EXPECT_EQ(ReadAll(P("x/y/novo.md")), "primeiro\n");
  EXPECT_EQ(ModeOf(P("x/y/novo.md")), 0644u);
  EXPECT_EQ(ModeOf(P("x/y")), 0755u);

  // Success does not mean that something was written: an existing file is left alone and the call
  // still succeeds.
  ASSERT_TRUE(WriteFileIfMissing(P("x/y/novo.md"), "segundo\n", false));
  EXPECT_EQ(ReadAll(P("x/y/novo.md")), "primeiro\n") << "kept without force";

  // The new text is shorter than the old one, so leftover bytes would show if the file were not
  // cut.
  ASSERT_TRUE(WriteFileIfMissing(P("x/y/novo.md"), "3\n", true));
  EXPECT_EQ(ReadAll(P("x/y/novo.md")), "3\n") << "forced writes truncate";
  EXPECT_FALSE(Exists(P(".zelvo")));
}

}  // namespace
}  // namespace zelvo::utils::write_testing
