/*
 * Adds or refreshes a vault's registry entry and answers whether one exists. Both operations
 * normalize the path and search with FindVaultEntry, so they agree on what counts as registered.
 * The update may create the registry's folder and works under a lock; the query takes no lock and
 * creates nothing.
 */
#include "obsidian/registration.hpp"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <sys/stat.h>

#include "obsidian/config_path.hpp"
#include "obsidian/registry.hpp"
#include "utils/clean_path.hpp"
#include "utils/file_lock.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"

namespace zelvo::obsidian {
namespace {

Result<void> RequireDirectory(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return Fail(Errorf("stat {}: {}", path, utils::SystemReason(errno)));
  }
  if (!S_ISDIR(info.st_mode)) return Fail(Errorf("Vault do Obsidian não é um diretório: {}", path));
  return {};
}

std::int64_t NowUnixMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

Result<void> EnsureVaultConfigured(const edges::Environment& environment, const std::string& vault_path) {
  const std::string path = ZELVO_TRY(NormalizeVaultPath(vault_path));
  // Checked before EnsureDir, so a wrong vault path does not leave a new configuration folder
  // behind.
  ZELVO_TRY(RequireDirectory(path));

  const std::string registry_path = ZELVO_TRY(ConfigPath(environment));
  ZELVO_TRY(utils::EnsureDir(utils::DirName(registry_path)));
  // The read belongs inside the lock: with an earlier copy, an entry added by another run in
  // between would be lost on writing.
  return utils::UpdateLocked(registry_path, [&]() -> Result<void> {
    utils::Json registry = ZELVO_TRY(ReadRegistry(registry_path));
    utils::Json& vaults = registry["vaults"];
    const std::int64_t now = NowUnixMillis();
    if (auto id = FindVaultEntry(vaults, path)) {
      // Only these three members are assigned, so whatever else the entry holds survives.
      utils::Json& entry = vaults[*id];
      entry["path"] = path;
      entry["ts"] = now;
      entry["open"] = true;
    } else {
      vaults[FreeVaultID(vaults, path)] = utils::Json{{"path", path}, {"ts", now}, {"open", true}};
    }
    return WriteRegistry(registry_path, registry);
  });
}

bool IsVaultConfigured(const edges::Environment& environment, const std::string& vault_path) {
  auto path = NormalizeVaultPath(vault_path);
  if (!path) return false;
  auto registry_path = ConfigPath(environment);
  if (!registry_path) return false;
  auto registry = ReadRegistry(*registry_path);
  if (!registry) return false;
  return FindVaultEntry((*registry)["vaults"], *path).has_value();
}

}  // namespace zelvo::obsidian
