// Where a bootstrap writes its documents: the configured vault, or the local
// folder of a cloud workspace. "vault" or "workspace" in requests, session
// files and events.
#pragma once

#include <string_view>

#include "utils/error.hpp"

namespace zelvo::bootstrap {

enum class BootstrapDestination { kVault, kWorkspace };

// "vault" or "workspace".
std::string_view BootstrapDestinationText(BootstrapDestination destination);

// "workspace", or the vault's names ("vault", "local", "vault local",
// "vault-local", or nothing), in any case and with blank ends; anything else
// is refused with an error that quotes it.
Result<BootstrapDestination> ParseBootstrapDestination(std::string_view text);

}  // namespace zelvo::bootstrap
