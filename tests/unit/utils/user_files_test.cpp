// Whose files zelvo writes and where a link may not lead it: the account
// that ran sudo, links refused inside confined folders, private backups and
// replaced files that keep their owner and mode.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/active_write_session.hpp"
#include "utils/confined_writes.hpp"
#include "utils/files.hpp"
#include "utils/invoking_user.hpp"
#include "utils/managed_write.hpp"
#include "utils/write_session.hpp"
#include "write_session_support.hpp"

namespace zelvo::utils {
namespace {

using write_testing::Exists;
using write_testing::FixedNow;
using write_testing::FixedStamp;
using write_testing::ReadAll;
using write_testing::TempWorkspace;
using write_testing::WriteAll;

// Uses lstat, so a link reports its own mode and not its target's. The mask keeps the setuid,
// setgid and sticky bits along with the permissions.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(InvokingUserTest, OnlyRootRunThroughSudoByAnotherAccountCounts) {
  const UserAccount alice{"alice", "/home/alice", 1000, 1000, {1000, 27}};
  // The first row is the accepted one. The others break a condition: the effective user is not
  // root, the caller is root, the account is unknown, or an id is missing, malformed or different
  // from the account's.
  struct Case {
    const char* name;
    uid_t euid;
    const char* sudo_user;
    const char* sudo_uid;
    const char* sudo_gid;
    std::optional<UserAccount> account;
    bool chosen;
  };
  const std::vector<Case> cases = {
      {"sudo by alice", 0, "alice", "1000", "1000", alice, true},
      {"a normal user with a stale SUDO_USER", 1000, "alice", "1000", "1000", alice, false},
      {"a real root login", 0, "", "", "", std::nullopt, false},
      {"sudo by root", 0, "root", "0", "0", UserAccount{"root", "/root", 0, 0, {0}}, false},
      {"an account the database does not know", 0, "ghost", "1000", "1000", std::nullopt, false},
      {"SUDO_UID that disagrees with the database", 0, "alice", "1001", "1000", alice, false},
      {"SUDO_UID that is no number", 0, "alice", "10x0", "1000", alice, false},
      {"SUDO_GID missing", 0, "alice", "1000", "", alice, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto chosen = ChooseInvokingUser(c.euid, c.sudo_user, c.sudo_uid, c.sudo_gid, c.account);
    // An assertion here ends the whole test at the first wrong row, and the trace above names that
    // row.
    ASSERT_EQ(chosen.has_value(), c.chosen);
    if (chosen) {
      EXPECT_EQ((std::tuple{chosen->Name, chosen->Home, chosen->Uid}), (std::tuple{alice.Name, alice.Home, alice.Uid}));
    }
  }
  // The group is the one sudo saw.
  EXPECT_EQ(ChooseInvokingUser(0, "alice", "1000", "50", alice)->Gid, 50u);
}

// Keeps a victim file outside the vault and the project for links to point at. A write that
// follows such a link changes the victim's text or mode, which ExpectVictimUntouched detects.
class ConfinedWritesTest : public TempWorkspace {
 protected:
  void SetUp() override {
    // The base has to run first, because root_ is used right after it.
    TempWorkspace::SetUp();
    victim_ = root_ + "/victim.txt";
    WriteAll(victim_, "original\n");
    ::chmod(victim_.c_str(), 0600);
  }

  // Takes the link first and the target second, the reverse of create_symlink. The target need not
  // exist, which is how a dangling link is planted.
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
    // Held as a function so that it runs only after the loop has planted the link, opened the
    // session and confined the vault.
    std::function<Result<void>()> write;
  };
  // Nothing exists at this path. It appears only if a write follows the dangling link or goes
  // through the linked Knowledge folder.
  const std::string created = root_ + "/created-through-a-link";
  const std::vector<Case> cases = {
      {"session write over a linked file", V("AI/START.md"), victim_,
       [&] { return WriteFileIfMissing(V("AI/START.md"), "novo\n", true); }},
      {"session write over a dangling link", V("AI/Index.md"), created,
       [&] { return WriteFileIfMissing(V("AI/Index.md"), "novo\n", false); }},
      {"session folder that is a link", V("AI/Memory"), root_,
       [&] { return EnsureManagedDir(V("AI/Memory"), false); }},
      {"write below a linked folder", V("Knowledge"), root_,
       [&] { return WriteFileIfMissing(V("Knowledge/created-through-a-link"), "novo\n", false); }},
      {"atomic rewrite of a linked file", V("obsidian.json"), victim_,
       [&] { return WriteFileAtomic(V("obsidian.json"), "novo\n"); }},
      {"mode change of a linked file", V("hook.sh"), victim_,
       [&] { return SetRegularFileMode(V("hook.sh"), 0755); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the link of the previous case. remove_all deletes a link without following it, so
    // root_ and the victim survive even when the link points at them.
    std::filesystem::remove_all(vault_);
    std::filesystem::create_directories(vault_);
    Plant(c.link, c.target);
    // A new session for each case starts with an empty manifest, so the check at the end of the
    // loop sees this case alone.
    auto session = NewWriteSession({.ProjectDir = project_, .Force = true, .Now = FixedNow()});
    ASSERT_TRUE(session.has_value());
    // Both guards need names: an unnamed temporary would end at its own semicolon, before the
    // write. They are released in reverse order when the iteration ends.
    ActiveWriteSessionScope active(*session);
    ConfineWrites in_vault(vault_);

    auto written = c.write();
    ASSERT_FALSE(written.has_value());
    // The error names the link, not the path that was asked for. Writing
    // Knowledge/created-through-a-link has to complain about Knowledge.
    EXPECT_NE(written.error().message().find(c.link + " é um link simbólico"), std::string::npos)
        << written.error().message();
    ExpectVictimUntouched();
    EXPECT_FALSE(Exists(created));
    // The refusal has to come before any bookkeeping: no backup is taken and no entry is recorded
    // for a write that did not happen.
    EXPECT_FALSE(Exists(P(".zelvo/backups")));
    EXPECT_TRUE((*session)->manifest().Files.empty());
  }
}

TEST_F(ConfinedWritesTest, TheProjectStateFolderItselfMayNotBeALink) {
  // With .zelvo pointing at root_, a write that followed it would leave config.json directly in
  // root_, which the last check looks for.
  Plant(P(".zelvo"), root_);
  ConfineWrites in_project(project_);
  auto written = WriteFileIfMissing(P(".zelvo/config.json"), "{}\n", true);
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().message().find(P(".zelvo") + " é um link simbólico"), std::string::npos);
  EXPECT_FALSE(Exists(root_ + "/config.json"));
}

TEST_F(ConfinedWritesTest, TheConfinedFolderMayBeALinkAndOutsideLinksAreWrittenThrough) {
  // The vault the user chose is a link to where the notes really are.
  const std::string chosen = root_ + "/chosen-vault";
  // Only links below the confined folder are refused; the folder itself may be one, since the user
  // picked it.
  Plant(chosen, vault_);
  {
    // The inner block ends the confinement before the second half of the test, where a link has to
    // be followed.
    ConfineWrites in_vault(chosen);
    ASSERT_TRUE(WriteFileIfMissing(chosen + "/AI/START.md", "nota\n", false).has_value());
  }
  EXPECT_EQ(ReadAll(V("AI/START.md")), "nota\n");

  // A dotfile manager's link in a folder that is not confined keeps working.
  const std::string settings = root_ + "/claude/settings.json";
  Plant(settings, victim_);
  ASSERT_TRUE(WriteFileAtomic(settings, "{}\n").has_value());
  // The text lands in the link's target, which keeps the 0600 set in SetUp, and the link is still
  // a link.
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

  auto session = NewWriteSession({.ProjectDir = project_, .Force = true, .Now = FixedNow()});
  ASSERT_TRUE(session.has_value());
  ASSERT_TRUE((*session)->WriteFile(config, "novo = 1\n", false).has_value());

  // A file outside the project is stored under "external" followed by its full path. root_ brings
  // its own leading slash, so /tmp/x/codex/config.toml would end up in
  // external/tmp/x/codex/config.toml. The fixed clock makes the stamp predictable.
  const std::string copy = P(".zelvo/backups/" + FixedStamp() + "/external" + root_ + "/codex/config.toml");
  EXPECT_EQ(ReadAll(copy), "token = \"segredo\"\n");
  EXPECT_EQ(ModeOf(copy), 0600);
  // The folder was opened to 0755 above, so the session has to tighten an existing folder and not
  // only create new ones privately.
  EXPECT_EQ(ModeOf(P(".zelvo/backups")), 0700);
  EXPECT_EQ(ModeOf(config), 0600);
}

TEST_F(ConfinedWritesTest, AReplacedFileKeepsItsOwnerAndGroup) {
  // Changing a file's owner to another account needs root, so other users skip the test.
  if (::geteuid() != 0) GTEST_SKIP() << "SKIPPED LOUDLY: only root can give a file to another owner";
  const std::string path = root_ + "/settings.json";
  WriteAll(path, "{}\n");
  // The ids are plain numbers and need no matching accounts.
  ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomic(path, "{\"a\": 1}\n").has_value());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // A replacement made by root would belong to root, so owner, group and mode all have to be
  // carried over from the old file.
  EXPECT_EQ((std::tuple{info.st_uid, info.st_gid, info.st_mode & 07777}), (std::tuple{4321u, 8765u, 0640u}));
}

}  // namespace
}  // namespace zelvo::utils
