// Reading and writing Obsidian's vault registry (obsidian.json). Only the
// member "vaults" is ours: every other member, at the top level and inside
// each vault entry, is written back as it was read.
#pragma once

#include <optional>
#include <string>

#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::obsidian {

// The registry as an object whose "vaults" is present. A missing, empty or
// blank file is an empty registry; malformed JSON (or JSON that is not an
// object) fails with "configuração do Obsidian inválida em <path>: <reason>".
// A "vaults" that is absent, null or not an object becomes an empty object.
Result<utils::Json> ReadRegistry(const std::string& registry_path);

// Two-space indented JSON with sorted keys and a final line feed. The file is
// replaced in one step, so a failure leaves the previous registry intact; an
// existing file keeps its mode (new files get 0644) and a symbolic link stays
// a link.
Result<void> WriteRegistry(const std::string& registry_path, const utils::Json& registry);

// The trimmed, absolute, cleaned form under which a vault is registered.
// Blank fails with "caminho do Vault Obsidian é obrigatório".
Result<std::string> NormalizeVaultPath(const std::string& vault_path);

// The id of an entry of `vaults` whose "path", read as text, trimmed and
// cleaned, equals `path` exactly (letter case matters).
std::optional<std::string> FindVaultEntry(const utils::Json& vaults, const std::string& path);

// VaultID(path), or that id followed by 2, 3, ... when it is already a key.
std::string FreeVaultID(const utils::Json& vaults, const std::string& path);

}  // namespace zelvo::obsidian
