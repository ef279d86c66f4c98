// Whose files zelvo writes: the account that ran sudo, and only that one.
#include <optional>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "utils/invoking_user.hpp"

namespace zelvo::utils {
namespace {

// Each case changes one condition or a few around the accepted first row. The choice takes the
// effective user id, the sudo variables and the account as plain arguments, so the test needs
// neither root nor a change to the environment.
TEST(InvokingUserTest, OnlyRootRunThroughSudoByAnotherAccountCounts) {
  const UserAccount alice{"alice", "/home/alice", 1000, 1000, {1000, 27}};
  struct Case {
    const char* name;
    uid_t euid;
    const char* sudo_user;
    const char* sudo_uid;
    const char* sudo_gid;
    // Stands for the result of looking up the sudo user's name; nullopt means that no such account
    // was found.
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
    // An ASSERT, so that a wrong outcome stops here. For refused cases the result is empty and
    // must not be read.
    ASSERT_EQ(chosen.has_value(), c.chosen);
    if (chosen) {
      // The group is left out here because it comes from SUDO_GID and is checked separately below
      // with 50, a value that differs from the account's own 1000.
      EXPECT_EQ((std::tuple{chosen->name, chosen->home, chosen->uid}), (std::tuple{alice.name, alice.home, alice.uid}));
    }
  }
  // The group is the one sudo saw.
  EXPECT_EQ(ChooseInvokingUser(0, "alice", "1000", "50", alice)->gid, 50u);
}

}  // namespace
}  // namespace zelvo::utils
