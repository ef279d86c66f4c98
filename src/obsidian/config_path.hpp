// Where Obsidian keeps its vault registry, obsidian.json.
#pragma once

#include <string>

#include "edges/environment.hpp"
#include "utils/error.hpp"

namespace zelvo::obsidian {

// <ZELVO_OBSIDIAN_CONFIG_DIR>/obsidian.json when that variable is not blank,
// else <XDG_CONFIG_HOME or ~/.config>/obsidian/obsidian.json, as the
// command's environment has them.
Result<std::string> ConfigPath(const edges::Environment& environment);

}  // namespace zelvo::obsidian
