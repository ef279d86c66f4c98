// Stand-in for the studio's setup choice until the bootstrap work brings the
// real one into this folder.
#pragma once

#include <string>

#include "config/setup.hpp"

namespace zelvo::core {

config::Setup StudioSetup(const std::string& project_dir);
config::Setup StudioDefaultSetup(const std::string& project_dir);

}  // namespace zelvo::core
