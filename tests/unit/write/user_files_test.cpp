// Where a link may not lead the writers: links refused inside confined
// folders, private backups and replaced files that keep their owner and mode.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/confined_writes.hpp"
#include "utils/files.hpp"
#include "write/plain_writer.hpp"
#include "write/write_session.hpp"
#include "write_session_support.hpp"

namespace zelvo::write {
namespace {

using utils::ConfineWrites;
using utils::SetRegularFileMode;
using utils::WriteFileAtomic;

using write_testing::Exists;
using write_testing::FixedNow;
using write_testing::FixedStamp;
using write_testing::ReadAll;
using write_testing::TempWorkspace;
using write_testing::WriteAll;

// Uses lstat, so a link would report its own mode and not that of its target. The mask keeps the
// set-user, set-group and sticky bits besides the permissions.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The victim is a file outside both the vault and the project, with known content and mode. A
// write that slips through a planted link shows up as a change in either.
class ConfinedWritesTest : public TempWorkspace {
 protected:
  void SetUp() override {
    // The base class has to run first, since root_ is used on the next line.
    TempWorkspace::SetUp();
    victim_ = root_ + "/victim.txt";
    WriteAll(victim_, "original\n");
    ::chmod(victim_.c_str(), 0600);
  }

  // The target does not have to exist, so this also plants dangling links. Missing parent folders
  // of the link are created first.
  void Plant(const std::string& link, const std::string& target) {
    std::filesystem::create_directories(std::filesystem::path(link).parent_path());
    std::filesystem::create_symlink(target, link);
  }

  void ExpectVictimUntouched() {
    EXPECT_EQ(ReadAll(victim_), "original\n");
    EXPECT_EQ(ModeOf(victim_), 0600);
  }

  std::string victim_;
};

TEST_F(ConfinedWritesTest, EveryWriteRefusesALinkBelowTheConfinedFolder) {
  struct Case {
    const char* name;
    std::string link;    // planted, pointing at `target`
    std::string target;
    std::function<Result<void>()> write;
  };
  // Nothing exists at this path at the start. Two cases would create it if a link were followed:
  // the dangling AI/Index.md, and the file below Knowledge, which links to root_.
  const std::string created = root_ + "/created-through-a-link";
  // Captured by reference, because the cases are built before any session exists. Each pass of the
  // loop assigns a fresh session that the stored functions then use.
  std::shared_ptr<WriteSession> session;
  auto session_write = [&](const std::string& path, bool force) -> Result<void> {
    ZELVO_TRY(session->WriteFile(path, "novo\n", force));
    return {};
  };
  const std::vector<Case> cases = {
      {"session write over a linked file", V("AI/START.md"), victim_,
       [&] { return session_write(V("AI/START.md"), true); }},
      {"session write over a dangling link", V("AI/Index.md"), created,
       [&] { return session_write(V("AI/Index.md"), false); }},
      {"session folder that is a link", V("AI/Memory"), root_,
       [&] { return session->EnsureDir(V("AI/Memory"), false); }},
      {"write below a linked folder", V("Knowledge"), root_,
       [&] { return session_write(V("Knowledge/created-through-a-link"), false); }},
      {"atomic rewrite of a linked file", V("obsidian.json"), victim_,
       [&] { return WriteFileAtomic(V("obsidian.json"), "novo\n"); }},
      {"mode change of a linked file", V("hook.sh"), victim_,
       [&] { return SetRegularFileMode(V("hook.sh"), 0755); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the link planted by the previous case, so that each one meets a single link.
    std::filesystem::remove_all(vault_);
    std::filesystem::create_directories(vault_);
    Plant(c.link, c.target);
    auto opened = NewWriteSession({.project_dir = project_, .force = true, .now = FixedNow()});
    ASSERT_TRUE(opened.has_value());
    session = *opened;
    // Lasts until the end of this pass. The vault is rebuilt and the next link planted while
    // nothing is confined.
    ConfineWrites in_vault(vault_);

    auto written = c.write();
    ASSERT_FALSE(written.has_value());
    // The message has to name the link itself, even when the path being written lies below it, as
    // with Knowledge.
    EXPECT_NE(written.error().message().find(c.link + " é um link simbólico"), std::string::npos)
        << written.error().message();
    ExpectVictimUntouched();
    EXPECT_FALSE(Exists(created));
    // The refusal comes before any side effect: no backup has been taken, and the manifest does
    // not list the file.
    EXPECT_FALSE(Exists(P(".zelvo/backups")));
    EXPECT_TRUE(session->manifest().files.empty());
  }
}

TEST_F(ConfinedWritesTest, TheProjectStateFolderItselfMayNotBeALink) {
  // The link leads to root_, so following it would create config.json there, which the last check
  // rules out.
  Plant(P(".zelvo"), root_);
  ConfineWrites in_project(project_);
  auto written = PlainWriter().WriteFile(P(".zelvo/config.json"), "{}\n", true);
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().message().find(P(".zelvo") + " é um link simbólico"), std::string::npos);
  EXPECT_FALSE(Exists(root_ + "/config.json"));
}

TEST_F(ConfinedWritesTest, TheConfinedFolderMayBeALinkAndOutsideLinksAreWrittenThrough) {
  // The vault the user chose is a link to where the notes really are.
  const std::string chosen = root_ + "/chosen-vault";
  // The confined folder is the link this time. Only what lies below it is checked, so the note
  // passes through to the real vault.
  Plant(chosen, vault_);
  {
    ConfineWrites in_vault(chosen);
    ASSERT_TRUE(PlainWriter().WriteFile(chosen + "/AI/START.md", "nota\n", false).has_value());
  }
  EXPECT_EQ(ReadAll(V("AI/START.md")), "nota\n");

  // A dotfile manager's link in a folder that is not confined keeps working.
  const std::string settings = root_ + "/claude/settings.json";
  Plant(settings, victim_);
  // The scope above has ended, so no confinement applies. The new content goes into the target,
  // which keeps its mode 0600, and the link stays a link.
  ASSERT_TRUE(WriteFileAtomic(settings, "{}\n").has_value());
  EXPECT_EQ(ReadAll(victim_), "{}\n");
  EXPECT_EQ(ModeOf(victim_), 0600);
  EXPECT_TRUE(std::filesystem::is_symlink(settings));
}

TEST_F(ConfinedWritesTest, BackupsArePrivateAndKeepTheSourceMode) {
  const std::string config = root_ + "/codex/config.toml";
  std::filesystem::create_directories(root_ + "/codex");
  WriteAll(config, "token = \"segredo\"\n");
  ::chmod(config.c_str(), 0600);
  // An earlier run left the backups folder open to everyone.
  std::filesystem::create_directories(P(".zelvo/backups"));
  ::chmod(P(".zelvo/backups").c_str(), 0755);

  // The session is opened with force, and that is enough to replace the file even though the write
  // itself passes false.
  auto session = NewWriteSession({.project_dir = project_, .force = true, .now = FixedNow()});
  ASSERT_TRUE(session.has_value());
  ASSERT_TRUE((*session)->WriteFile(config, "novo = 1\n", false).has_value());

  // The file lies outside the project, so its copy goes under "external" followed by its full
  // path. root_ already begins with a slash, which is why none is added before it.
  const std::string copy = P(".zelvo/backups/" + FixedStamp() + "/external" + root_ + "/codex/config.toml");
  EXPECT_EQ(ReadAll(copy), "token = \"segredo\"\n");
  EXPECT_EQ(ModeOf(copy), 0600);
  // The folder was left at 0755 above, so the session has to tighten an existing folder and not
  // merely create new ones with the right mode.
  EXPECT_EQ(ModeOf(P(".zelvo/backups")), 0700);
  EXPECT_EQ(ModeOf(config), 0600);
}

TEST_F(ConfinedWritesTest, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "SKIPPED LOUDLY: only root can give a file to another owner";
  const std::string path = root_ + "/settings.json";
  WriteAll(path, "{}\n");
  // The owner and group differ from those of the running process. A replacement that did not
  // restore them would belong to root, and the comparison below would fail.
  ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomic(path, "{\"a\": 1}\n").has_value());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ((std::tuple{info.st_uid, info.st_gid, info.st_mode & 07777}), (std::tuple{4321u, 8765u, 0640u}));
}

}  // namespace
}  // namespace zelvo::write
