// The vault: the Obsidian folder that holds the agents' durable knowledge.
// Ensure lays out its skeleton and copies the vault template of the asset tree
// into it through the caller's writer; MissingPaths tells what a
// vault lacks.
#pragma once

#include <string>
#include <vector>

#include "config/setup.hpp"
#include "utils/error.hpp"
#include "write/writer.hpp"

namespace zelvo::vault {

// Creates the required folders inside setup.VaultPath, then copies the "vault"
// part of the asset tree into it. A preserved folder only skips what lies
// inside it; the first other error stops, leaving what was already written.
// A blank vault path fails with "caminho do Vault é obrigatório".
Result<void> Ensure(write::Writer& writer, bool force, const config::Setup& setup);

// The expected paths (relative, in their fixed order) that do not exist
// under the vault; empty when the vault is complete.
std::vector<std::string> MissingPaths(const std::string& vault_path);

}  // namespace zelvo::vault
