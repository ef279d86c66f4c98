// Registering a vault in Obsidian, so that the application lists and opens it.
// The registry is written directly, outside any write session: it is neither
// recorded in the manifest nor backed up.
#pragma once

#include <string>

#include "edges/environment.hpp"
#include "utils/error.hpp"

namespace zelvo::obsidian {

// Adds the vault folder to obsidian.json, or refreshes its entry ("ts" now,
// "open" true) when the same path is already registered. Fails with
// "caminho do Vault Obsidian é obrigatório" for a blank path, the system's
// error when the folder cannot be examined, "Vault do Obsidian não é um
// diretório: <path>" when it is not a folder, and "configuração do Obsidian
// inválida em <file>: <reason>" for a malformed registry. A failed
// registration leaves the registry file as it was. The registry is where
// the command's environment puts it (ConfigPath).
Result<void> EnsureVaultConfigured(const edges::Environment& environment, const std::string& vault_path);

// Whether obsidian.json has an entry for the vault folder; any error (blank
// path, unreadable or malformed registry) answers false.
bool IsVaultConfigured(const edges::Environment& environment, const std::string& vault_path);

}  // namespace zelvo::obsidian
