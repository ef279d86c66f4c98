// The home folder comes from the command's environment, with the sudo rule
// of utils::ChooseHomeDir.
#include "edges/home_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "../support/scoped_env.hpp"
#include "utils/paths.hpp"

namespace zelvo::edges {
namespace {

TEST(HomeFolder, ComesFromTheEnvironmentNotTheProcess) {
  zelvo::testing::ScopedEnv process_home("HOME", "/home/processo");
  EXPECT_EQ(HomeFolder(Environment(Environment::Variables{{"HOME", "/home/ana"}})).value_or("?"), "/home/ana");
  // Unset or empty: the process's own account, as the user database has it.
  const auto account = utils::LookupAccount(::getuid());
  ASSERT_TRUE(account && !account->home.empty());
  EXPECT_EQ(HomeFolder(Environment()).value_or("?"), account->home);
  EXPECT_EQ(HomeFolder(Environment(Environment::Variables{{"HOME", ""}})).value_or("?"), account->home);
}

// Under sudo HOME is root's: the home is the invoking account's, taken from
// the environment's SUDO_* and the user database. The rule needs root; as
// anyone else the variables are ignored.
TEST(HomeFolder, UnderSudoTheInvokingAccountsHomeFromTheEnvironment) {
  const auto nobody = utils::LookupAccount(std::string("nobody"));
  ASSERT_TRUE(nobody && nobody->uid != 0);
  const Environment sudo(Environment::Variables{{"HOME", "/root"},
                                                {"SUDO_USER", "nobody"},
                                                {"SUDO_UID", std::to_string(nobody->uid)},
                                                {"SUDO_GID", std::to_string(nobody->gid)}});
  if (::geteuid() != 0) {
    EXPECT_FALSE(InvokingUserIn(sudo));
    EXPECT_EQ(HomeFolder(sudo).value_or("?"), "/root");
    return;
  }
  ASSERT_TRUE(InvokingUserIn(sudo));
  EXPECT_EQ(InvokingUserIn(sudo)->name, "nobody");
  EXPECT_EQ(HomeFolder(sudo).value_or("?"), nobody->home);
  // Variables that do not add up (another uid) leave HOME in charge.
  EXPECT_EQ(HomeFolder(sudo.With("SUDO_UID", "4242")).value_or("?"), "/root");
  EXPECT_EQ(HomeFolder(sudo.With("SUDO_USER", std::nullopt)).value_or("?"), "/root");
}

}  // namespace
}  // namespace zelvo::edges
