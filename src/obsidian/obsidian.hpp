// Everything callers use from package obsidian: the registry location, the
// vault ids and the registration of a vault.
#pragma once

#include "obsidian/config_path.hpp"
#include "obsidian/registration.hpp"
#include "obsidian/vault_id.hpp"
