// How commands find their project setup.
#pragma once

#include <string>

#include "config/setup.hpp"
#include "utils/error.hpp"

namespace zelvo::cmd {

// The setup for doctor and repair: the project file when it loads and
// validates, the built-in defaults otherwise, with the vault override.
Result<config::Setup> LoadSetupForCommand(const std::string& project_dir, const std::string& vault_override);

struct SetupFromFile {
  std::string project_dir;
  config::Setup setup;
};

// The setup from the file named by --config. The project folder is the
// file's folder (its parent when that folder is .zelvo), unless the file
// names one in project_dir. Defaults are left to the caller.
Result<SetupFromFile> LoadSetupFromConfigFile(const std::string& path);

}  // namespace zelvo::cmd
