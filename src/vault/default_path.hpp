// Where the vault goes when the user names none.
#pragma once

#include <string>

namespace zelvo::vault {

// <home>/Documents/Zelvo, or the relative "Zelvo" when the home is unknown.
std::string DefaultVaultPath();

}  // namespace zelvo::vault
