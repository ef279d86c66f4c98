/*
 * Picks the project folder first and the setup second, because both the stored setup and the
 * defaults are worked out from that folder. A configuration file named on the command line
 * supplies the two together, and the environment is then not consulted.
 */
#include "cmd/bootstrap_setup.hpp"

#include "cmd/setup_loading.hpp"
#include "edges/home_folder.hpp"
#include "studio/setup/studio_setup.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cmd {
namespace {

bool HasConfig(const std::string& folder) { return utils::PathExists(config::ConfigPath(folder)); }

}  // namespace

Result<std::string> BootstrapConfigProjectDir(const edges::Environment& environment) {
  // The first variable that is non-blank after trimming wins, so a blank one counts as unset.
  for (const char* name : {"ZELVO_PROJECT_DIR", "ZELVO_STUDIO_PROJECT_DIR"}) {
    if (std::string value = environment.Trimmed(name); !value.empty()) return utils::AbsolutePath(value);
  }
  const std::string current = ZELVO_TRY(utils::WorkingDir());
  // With no configuration in either place the current folder stands.
  if (!HasConfig(current)) {
    if (auto home = edges::HomeFolder(environment); home && HasConfig(*home)) return *home;
  }
  return current;
}

Result<BootstrapSetup> LoadBootstrapSetup(const edges::Environment& environment, const std::string& config_file) {
  BootstrapSetup loaded;
  if (!utils::IsBlank(config_file)) {
    SetupFromFile from_file = ZELVO_TRY(LoadSetupFromConfigFile(config_file));
    loaded.project_dir = from_file.project_dir;
    loaded.setup = from_file.setup;
  } else {
    loaded.project_dir = ZELVO_TRY(BootstrapConfigProjectDir(environment));
    loaded.setup = ZELVO_TRY(studio::setup::LoadStudioSetup(environment, loaded.project_dir));
  }
  // Comes after both branches because it needs the final project_dir.
  loaded.setup.ApplyDefaults(loaded.project_dir);
  return loaded;
}

}  // namespace zelvo::cmd
