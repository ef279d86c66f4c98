#include "cmd/bootstrap_setup.hpp"

#include <cstdlib>

#include "cmd/command.hpp"
#include "cmd/setup_loading.hpp"
#include "studio/setup/studio_setup.hpp"
#include "utils/paths.hpp"
#include "utils/process_environment.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cmd {
namespace {

bool HasConfig(const std::string& folder) { return utils::PathExists(config::ConfigPath(folder)); }

}  // namespace

Result<std::string> bootstrapConfigProjectDir() {
  for (const char* name : {"ZELVO_PROJECT_DIR", "ZELVO_STUDIO_PROJECT_DIR"}) {
    if (std::string value = utils::TrimmedEnvironment(name); !value.empty()) return utils::AbsolutePath(value);
  }
  const std::string current = ZELVO_TRY(utils::WorkingDir());
  if (!HasConfig(current)) {
    if (auto home = utils::HomeDir(); home && HasConfig(*home)) return *home;
  }
  return current;
}

Result<BootstrapSetup> LoadBootstrapSetup() {
  BootstrapSetup loaded;
  if (!utils::IsBlank(Globals().config)) {
    SetupFromFile from_file = ZELVO_TRY(loadSetupFromConfigFile(Globals().config));
    loaded.project_dir = from_file.project_dir;
    loaded.setup = from_file.setup;
  } else {
    loaded.project_dir = ZELVO_TRY(bootstrapConfigProjectDir());
    loaded.setup = ZELVO_TRY(studio::setup::LoadStudioSetup(loaded.project_dir));
  }
  loaded.setup.ApplyDefaults(loaded.project_dir);
  return loaded;
}

}  // namespace zelvo::cmd
