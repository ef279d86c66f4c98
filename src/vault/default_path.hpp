// Where the vault goes when the user names none.
#pragma once

#include <string>

#include "edges/environment.hpp"

namespace zelvo::vault {

// <home>/Documents/Zelvo (the home as edges::HomeFolder finds it in the
// command's environment), or the relative "Zelvo" when the home is unknown.
std::string DefaultVaultPath(const edges::Environment& environment);

}  // namespace zelvo::vault
