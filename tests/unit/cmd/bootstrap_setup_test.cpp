#include "cmd/bootstrap_setup.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../support/files.hpp"
#include "../support/scoped_env.hpp"

namespace zelvo::cmd {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;
using testing::WriteAll;

// Runs the test body from `folder` and comes back.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(LoadBootstrapSetup, ProjectFolderComesFromTheEnvironmentInOrder) {
  TempFolder home("bsetup-home");
  TempFolder project("bsetup-project");
  TempFolder studio("bsetup-studio");
  ScopedEnv h("HOME", home.path());
  InFolder here(home.path());
  {
    ScopedEnv a("ZELVO_PROJECT_DIR", "  " + project.path() + "  ");
    ScopedEnv b("ZELVO_STUDIO_PROJECT_DIR", studio.path());
    auto loaded = LoadBootstrapSetup();
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->project_dir, project.path());
    EXPECT_EQ(loaded->setup.ProjectDir, project.path());
  }
  {
    ScopedEnv a("ZELVO_PROJECT_DIR", "   ");
    ScopedEnv b("ZELVO_STUDIO_PROJECT_DIR", studio.path());
    EXPECT_EQ(LoadBootstrapSetup()->project_dir, studio.path());
  }
}

TEST(LoadBootstrapSetup, CurrentFolderUnlessOnlyTheHomeHasAConfiguration) {
  TempFolder home("bsetup-home");
  TempFolder project("bsetup-project");
  ScopedEnv h("HOME", home.path());
  ScopedEnv a("ZELVO_PROJECT_DIR", std::nullopt);
  ScopedEnv b("ZELVO_STUDIO_PROJECT_DIR", std::nullopt);
  InFolder here(project.path());

  auto loaded = LoadBootstrapSetup();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->project_dir, project.path());
  EXPECT_EQ(loaded->setup.VaultPath, home.path() + "/Documents/Zelvo");

  WriteAll(home / ".zelvo/config.json", R"({"vault_path": "/srv/home-vault"})");
  loaded = LoadBootstrapSetup();
  EXPECT_EQ(loaded->project_dir, home.path());
  EXPECT_EQ(loaded->setup.VaultPath, "/srv/home-vault");

  WriteAll(project / ".zelvo/config.json", R"({"vault_path": "/srv/project-vault", "agent": "claude"})");
  loaded = LoadBootstrapSetup();
  EXPECT_EQ(loaded->project_dir, project.path());
  EXPECT_EQ(loaded->setup.VaultPath, "/srv/project-vault");
  EXPECT_EQ(loaded->setup.Agent.String(), "claude");
}

}  // namespace
}  // namespace zelvo::cmd
