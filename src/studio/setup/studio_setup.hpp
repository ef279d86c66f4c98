// The setup the studio operations and the bootstrap use for a project: its
// stored configuration, or the studio's defaults when there is none.
#pragma once

#include <string>

#include "config/setup.hpp"
#include "edges/environment.hpp"
#include "utils/error.hpp"

namespace zelvo::studio::setup {

// The project's configuration with its defaults applied; StudioDefaultSetup
// when the file is missing or cannot be read or decoded.
config::Setup StudioSetup(const edges::Environment& environment, const std::string& project_dir);

// StudioSetup for runs that write where the setup points (bootstrap, sync):
// a file that exists but cannot be read or decoded is an error naming it,
// never a silent fallback to the default vault.
Result<config::Setup> LoadStudioSetup(const edges::Environment& environment, const std::string& project_dir);

// The built-in setup for the project, with the default vault, both runtimes
// and both MCP servers on. The default vault lies in the home folder the
// environment names.
config::Setup StudioDefaultSetup(const edges::Environment& environment, const std::string& project_dir);

}  // namespace zelvo::studio::setup
