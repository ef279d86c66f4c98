// The vault's default place follows the home folder.
#include <gtest/gtest.h>

#include "vault/default_path.hpp"
#include "../support/scoped_env.hpp"

namespace zelvo::vault {
namespace {

TEST(DefaultVaultPath, LivesInTheHomesDocuments) {
  zelvo::testing::ScopedEnv home("HOME", "/tmp/zelvo-default-vault/home");
  EXPECT_EQ(DefaultVaultPath(), "/tmp/zelvo-default-vault/home/Documents/Zelvo");
}

}  // namespace
}  // namespace zelvo::vault
