/*
 * Checks how LoadBootstrapSetup chooses the project folder and the setup that goes with it. The
 * variables come from an edges::Environment built in each test and the current folder from
 * InFolder, so both can be varied apart from the real process. The second test adds configuration
 * files one at a time and loads again after each, so its steps depend on their order.
 */
#include "cmd/bootstrap_setup.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../support/files.hpp"
#include "../support/scoped_env.hpp"

namespace zelvo::cmd {
namespace {

using testing::ScopedEnv;
using testing::InFolder;
using testing::TempFolder;
using testing::WriteAll;

TEST(LoadBootstrapSetup, ProjectFolderComesFromTheEnvironmentInOrder) {
  TempFolder home("bsetup-home");
  TempFolder project("bsetup-project");
  TempFolder studio("bsetup-studio");
  InFolder here(home.path());
  // The project path has two spaces on each side and the folder expected below has none, so the
  // value must be trimmed.
  const edges::Environment both(edges::Environment::Variables{{"ZELVO_PROJECT_DIR", "  " + project.path() + "  "},
                                 {"ZELVO_STUDIO_PROJECT_DIR", studio.path()},
                                 {"HOME", home.path()}});
  auto loaded = LoadBootstrapSetup(both, "");
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->project_dir, project.path());
  EXPECT_EQ(loaded->setup.project_dir, project.path());

  // A value of spaces counts as unset, so the choice moves on to ZELVO_STUDIO_PROJECT_DIR.
  EXPECT_EQ(LoadBootstrapSetup(both.With("ZELVO_PROJECT_DIR", "   "), "")->project_dir, studio.path());
}

TEST(LoadBootstrapSetup, CurrentFolderUnlessOnlyTheHomeHasAConfiguration) {
  TempFolder home("bsetup-home");
  TempFolder project("bsetup-project");
  // The process's own home is not the command's.
  ScopedEnv process_home("HOME", project.path());
  const edges::Environment none(edges::Environment::Variables{{"HOME", home.path()}});
  InFolder here(project.path());

  auto loaded = LoadBootstrapSetup(none, "");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->project_dir, project.path());
  // Without a file the vault falls under the HOME of the given environment. The process's HOME is
  // the project folder, so reading that one would fail here.
  EXPECT_EQ(loaded->setup.vault_path, home.path() + "/Documents/Zelvo");

  WriteAll(home / ".zelvo/config.json", R"({"vault_path": "/srv/home-vault"})");
  loaded = LoadBootstrapSetup(none, "");
  EXPECT_EQ(loaded->project_dir, home.path());
  EXPECT_EQ(loaded->setup.vault_path, "/srv/home-vault");

  // Both folders now have a file, and the current folder wins over the home.
  WriteAll(project / ".zelvo/config.json", R"({"vault_path": "/srv/project-vault", "agent": "claude"})");
  loaded = LoadBootstrapSetup(none, "");
  EXPECT_EQ(loaded->project_dir, project.path());
  EXPECT_EQ(loaded->setup.vault_path, "/srv/project-vault");
  EXPECT_EQ(loaded->setup.agent.String(), "claude");
}

}  // namespace
}  // namespace zelvo::cmd
