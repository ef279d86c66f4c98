/*
 * Checks what StudioSetup builds for a project folder: defaults when .zelvo/config.json is absent
 * or does not parse, and the stored values, with gaps filled, when it does. Each test hands over
 * its own Environment and a temporary project.
 */
#include "studio/setup/studio_setup.hpp"

#include <gtest/gtest.h>

#include "../support/files.hpp"
#include "../support/scoped_env.hpp"

namespace zelvo::studio::setup {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;
using testing::WriteAll;

TEST(StudioSetup, WithoutConfigurationTakesTheStudioDefaults) {
  TempFolder home("studio-home");
  TempFolder project("studio-project");
  // The process's HOME differs from the one in the passed Environment, so the vault_path check
  // below fails if the code reads the process instead.
  ScopedEnv process_home("HOME", "/nao/e/esta");
  const edges::Environment environment(edges::Environment::Variables{{"HOME", home.path()}});
  const config::Setup setup = StudioSetup(environment, project.path());
  EXPECT_EQ(setup.agent.String(), "both");
  EXPECT_TRUE(setup.mcp_filesystem);
  EXPECT_TRUE(setup.mcp_memory);
  EXPECT_EQ(setup.vault_path, home.path() + "/Documents/Zelvo");
  EXPECT_EQ(setup.project_dir, project.path());
  EXPECT_EQ(setup.supervisor_name, "Vael");
}

TEST(StudioSetup, StoredConfigurationWinsWithDefaultsFilled) {
  TempFolder project("studio-project");
  WriteAll(project / ".zelvo/config.json",
           R"({"vault_path": "/srv/vault", "agent": "codex", "mcp_filesystem": false, "supervisor_name": "Ana"})");
  const config::Setup setup = StudioSetup(edges::Environment(), project.path());
  EXPECT_EQ(setup.vault_path, "/srv/vault");
  EXPECT_EQ(setup.agent.String(), "codex");
  EXPECT_FALSE(setup.mcp_filesystem);
  EXPECT_EQ(setup.supervisor_name, "Ana");
  // The JSON above has no backend_name, so this value can only come from the defaults.
  EXPECT_EQ(setup.backend_name, "Vezezod");
}

TEST(StudioSetup, UnreadableConfigurationFallsBackToDefaults) {
  TempFolder home("studio-home");
  TempFolder project("studio-project");
  const edges::Environment environment(edges::Environment::Variables{{"HOME", home.path()}});
  // The broken file yields a usable Setup, not an error.
  WriteAll(project / ".zelvo/config.json", "{not json");
  EXPECT_EQ(StudioSetup(environment, project.path()).vault_path, home.path() + "/Documents/Zelvo");
}

}  // namespace
}  // namespace zelvo::studio::setup
