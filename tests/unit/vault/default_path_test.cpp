// The vault's default place follows the home folder of the command's
// environment, not the process's.
#include <gtest/gtest.h>

#include "vault/default_path.hpp"
#include "../support/scoped_env.hpp"

namespace zelvo::vault {
namespace {

TEST(DefaultVaultPath, LivesInTheHomesDocuments) {
  zelvo::testing::ScopedEnv process_home("HOME", "/tmp/zelvo-default-vault/processo");
  const edges::Environment environment(edges::Environment::Variables{{"HOME", "/tmp/zelvo-default-vault/home"}});
  EXPECT_EQ(DefaultVaultPath(environment), "/tmp/zelvo-default-vault/home/Documents/Zelvo");
}

}  // namespace
}  // namespace zelvo::vault
