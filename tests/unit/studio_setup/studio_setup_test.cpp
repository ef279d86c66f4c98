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
  ScopedEnv env("HOME", home.path());
  const config::Setup setup = StudioSetup(project.path());
  EXPECT_EQ(setup.Agent.String(), "both");
  EXPECT_TRUE(setup.MCPFilesystem);
  EXPECT_TRUE(setup.MCPMemory);
  EXPECT_EQ(setup.VaultPath, home.path() + "/Documents/Zelvo");
  EXPECT_EQ(setup.ProjectDir, project.path());
  EXPECT_EQ(setup.SupervisorName, "Vael");
}

TEST(StudioSetup, StoredConfigurationWinsWithDefaultsFilled) {
  TempFolder project("studio-project");
  WriteAll(project / ".zelvo/config.json",
           R"({"vault_path": "/srv/vault", "agent": "codex", "mcp_filesystem": false, "supervisor_name": "Ana"})");
  const config::Setup setup = StudioSetup(project.path());
  EXPECT_EQ(setup.VaultPath, "/srv/vault");
  EXPECT_EQ(setup.Agent.String(), "codex");
  EXPECT_FALSE(setup.MCPFilesystem);
  EXPECT_EQ(setup.SupervisorName, "Ana");
  EXPECT_EQ(setup.BackendName, "Vezezod");
}

TEST(StudioSetup, UnreadableConfigurationFallsBackToDefaults) {
  TempFolder home("studio-home");
  TempFolder project("studio-project");
  ScopedEnv env("HOME", home.path());
  WriteAll(project / ".zelvo/config.json", "{not json");
  EXPECT_EQ(StudioSetup(project.path()).VaultPath, home.path() + "/Documents/Zelvo");
}

}  // namespace
}  // namespace zelvo::studio::setup
