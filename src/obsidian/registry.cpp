/*
 * Loads, searches and saves the vault registry as a JSON tree. ReadRegistry gives callers an
 * object with a "vaults" object inside, which lets them index it without checks. FindVaultEntry
 * expects a path from NormalizeVaultPath, and FreeVaultID supplies a key when no entry matches.
 */
#include "obsidian/registry.hpp"

#include <cerrno>
#include <sys/stat.h>

#include "obsidian/vault_id.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::obsidian {
namespace {

constexpr const char* kVaults = "vaults";

// Only ENOENT counts as missing. A registry that exists but cannot be reached, for example for
// lack of permission, goes on to ReadFileText and its error, instead of passing for empty and
// being overwritten.
bool IsMissingFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

Error InvalidRegistry(const std::string& registry_path, const Error& cause) {
  return Wrap(cause, fmt::format("configuração do Obsidian inválida em {}: %w", registry_path));
}

utils::Json EmptyRegistry() { return utils::Json{{kVaults, utils::Json::object()}}; }

Result<utils::Json> ParseRegistry(const std::string& registry_path, const std::string& text) {
  auto parsed = utils::ParseJSON(text);
  if (!parsed) return Fail(InvalidRegistry(registry_path, parsed.error()));
  utils::Json registry = std::move(*parsed);
  // A file holding just null is treated like an empty one, whereas an array or a number is an
  // error.
  if (registry.is_null()) return EmptyRegistry();
  if (!registry.is_object()) {
    return Fail(InvalidRegistry(registry_path, Error("o conteúdo não é um objeto JSON")));
  }
  if (!registry.contains(kVaults) || !registry[kVaults].is_object()) registry[kVaults] = utils::Json::object();
  return registry;
}

}  // namespace

Result<utils::Json> ReadRegistry(const std::string& registry_path) {
  if (IsMissingFile(registry_path)) return EmptyRegistry();
  std::string text = ZELVO_TRY(utils::ReadFileText(registry_path));
  if (utils::IsBlank(text)) return EmptyRegistry();
  return ParseRegistry(registry_path, text);
}

Result<void> WriteRegistry(const std::string& registry_path, const utils::Json& registry) {
  return utils::WriteFileAtomic(registry_path, utils::DumpJSONFile(registry), 0644);
}

Result<std::string> NormalizeVaultPath(const std::string& vault_path) {
  std::string_view trimmed = utils::TrimSpace(vault_path);
  if (trimmed.empty()) return Fail("caminho do Vault Obsidian é obrigatório");
  return utils::AbsolutePath(std::string(trimmed));
}

// Only the stored side is cleaned here: an entry with " /v/notes/ " matches the path "/v/notes".
// Entries that are not objects or have no "path" are passed over, and the first match wins.
std::optional<std::string> FindVaultEntry(const utils::Json& vaults, const std::string& path) {
  if (!vaults.is_object()) return std::nullopt;
  for (const auto& [id, entry] : vaults.items()) {
    if (!entry.is_object() || !entry.contains("path")) continue;
    std::string registered = utils::FormatValue(entry["path"]);
    if (utils::CleanPath(utils::TrimSpace(registered)) == path) return id;
  }
  return std::nullopt;
}

// Paths differing only in letter case start from the same base. If that base is taken the suffix 2
// is tried, then 3, until a key is free, so no existing entry is overwritten.
std::string FreeVaultID(const utils::Json& vaults, const std::string& path) {
  const std::string base = VaultID(path);
  std::string id = base;
  for (int suffix = 2; vaults.contains(id); ++suffix) id = base + std::to_string(suffix);
  return id;
}

}  // namespace zelvo::obsidian
