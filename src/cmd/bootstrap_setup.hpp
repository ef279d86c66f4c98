// Which setup and project folder the bootstrap and the workspace sync
// commands work with.
#pragma once

#include <string>

#include "config/setup.hpp"
#include "edges/environment.hpp"
#include "utils/error.hpp"

namespace zelvo::cmd {

struct BootstrapSetup {
  config::Setup setup;
  // The folder whose .zelvo/ receives the session records.
  std::string project_dir;
};

// With a `config_file` (--config): the setup and folder of that file.
// Otherwise the folder from ZELVO_PROJECT_DIR, ZELVO_STUDIO_PROJECT_DIR or
// the current folder (the home folder when only the home holds a
// configuration), and its stored setup or the studio defaults. Defaults are
// applied either way.
Result<BootstrapSetup> LoadBootstrapSetup(const edges::Environment& environment, const std::string& config_file);

// The project folder when --config is not given.
Result<std::string> BootstrapConfigProjectDir(const edges::Environment& environment);

}  // namespace zelvo::cmd
