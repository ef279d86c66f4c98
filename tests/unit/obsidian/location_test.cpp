// Where the registry lives and which key a vault gets in it.
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "obsidian/config_path.hpp"
#include "obsidian/vault_id.hpp"
#include "test_support.hpp"

namespace zelvo::obsidian {
namespace {

using testing::ScopedEnv;

struct ConfigPathCase {
  std::string name;
  // An empty optional and a blank string are separate cases, and the table expects both to be
  // passed over.
  std::optional<std::string> override_dir;
  std::optional<std::string> xdg_config_home;
  std::string expected;
};

// GoogleTest finds this through the namespace of the type and prints the case name instead of raw
// bytes.
void PrintTo(const ConfigPathCase& c, std::ostream* out) { *out << c.name; }

class ConfigPathTest : public ::testing::TestWithParam<ConfigPathCase> {};

TEST_P(ConfigPathTest, FollowsTheEnvironment) {
  const ConfigPathCase& c = GetParam();
  // HOME is fixed as well, so the fallback does not depend on the machine. The environment is read
  // after this, while the values are in place.
  ScopedEnv env({{"ZELVO_OBSIDIAN_CONFIG_DIR", c.override_dir},
                 {"XDG_CONFIG_HOME", c.xdg_config_home},
                 {"HOME", "/home/ana"}});
  auto path = ConfigPath(edges::Environment::FromProcess());
  ASSERT_TRUE(path.has_value()) << path.error().message();
  EXPECT_EQ(*path, c.expected);
}

// The override folder holds obsidian.json directly, while XDG_CONFIG_HOME gets an obsidian folder
// in between: /tmp/obs/obsidian.json against /xdg/obsidian/obsidian.json.
INSTANTIATE_TEST_SUITE_P(
    Locations, ConfigPathTest,
    ::testing::Values(
        ConfigPathCase{"OverrideFolder", "/tmp/obs", "/xdg", "/tmp/obs/obsidian.json"},
        ConfigPathCase{"OverrideFolderWithTrailingSlash", "/tmp/obs/", std::nullopt, "/tmp/obs/obsidian.json"},
        ConfigPathCase{"BlankOverrideUsesXdg", "  ", "/xdg", "/xdg/obsidian/obsidian.json"},
        ConfigPathCase{"XdgConfigHome", std::nullopt, "/xdg", "/xdg/obsidian/obsidian.json"},
        ConfigPathCase{"BlankXdgUsesHome", std::nullopt, " ", "/home/ana/.config/obsidian/obsidian.json"},
        ConfigPathCase{"HomeConfig", std::nullopt, std::nullopt, "/home/ana/.config/obsidian/obsidian.json"}),
    [](const auto& info) { return info.param.name; });

// Fixed values guard the key itself, since a changed rule would give known vaults new ids.
TEST(VaultID, IsTheStartOfTheSha1OfTheLowerCasedCleanPath) {
  // printf '%s' /home/u/vault | sha1sum
  EXPECT_EQ(VaultID("/home/u/vault"), "a9d9b890e18ce792");
  EXPECT_EQ(VaultID("/home/u/my vault"), "a6666ecefd741e1d");
  EXPECT_EQ(VaultID("/home/u/école"), "891619d3453c0a6e");
}

TEST(VaultID, IgnoresLetterCaseAndUncleanSpelling) {
  const std::string id = VaultID("/home/u/vault");
  // The paths are cleaned as text: the folders need not exist for ".." and double slashes to fold
  // away.
  for (const char* same : {"/home/u/Vault", "/HOME/U/VAULT", "/home/u/vault/", "/home//u/./vault", "/home/x/../u/vault"}) {
    EXPECT_EQ(VaultID(same), id) << same;
  }
  EXPECT_EQ(VaultID("/home/u/ÉCOLE"), VaultID("/home/u/école"));  // letters beyond ASCII too
  EXPECT_NE(VaultID("/home/u/vault2"), id);
}

}  // namespace
}  // namespace zelvo::obsidian
