/*
 * Keeps the workspace folders in one JSON file per project. Saving is a read, change and replace
 * of the whole file under a lock, and it reads through the same loader that callers use. A file
 * the loader refuses therefore stops the save, and its content is left as it was.
 */
#include "studio/local_paths.hpp"

#include <chrono>
#include <mutex>

#include <fmt/format.h>

#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/json.hpp"
#include "utils/paths.hpp"
#include "utils/time_format.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::studio {
namespace {

// One lock for all projects, created on first use, which C++ makes thread-safe for a local static.
std::mutex& StoreLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::string WorkspaceLocalPathsFile(const std::string& project_dir) {
  return utils::JoinPath(utils::JoinPath(project_dir, ".zelvo"), "workspace-local-paths.json");
}

Result<std::map<std::string, std::string>> LoadWorkspaceLocalPaths(const std::string& project_dir) {
  const std::string path = WorkspaceLocalPathsFile(project_dir);
  std::map<std::string, std::string> entries;
  if (!utils::PathExists(path)) return entries;
  const std::string text = ZELVO_TRY(utils::ReadFileText(path));
  auto parsed = utils::ParseJSON(text);
  if (!parsed || !parsed->is_object()) {
    return Fail(Errorf("arquivo de pastas locais inválido em {}: {}", path,
                       parsed ? "não é um objeto JSON" : parsed.error().message()));
  }
  auto workspaces = parsed->find("workspaces");
  // An absent or null "workspaces" counts as an empty map; any other value that is not an object
  // is an error.
  if (workspaces == parsed->end() || workspaces->is_null()) return entries;
  if (!workspaces->is_object()) return Fail(Errorf("arquivo de pastas locais inválido em {}: \"workspaces\" não é um objeto", path));
  for (const auto& [id, folder] : workspaces->items()) {
    if (!folder.is_string()) {
      return Fail(Errorf("arquivo de pastas locais inválido em {}: pasta de {} não é um texto", path, id));
    }
    entries[id] = folder.get<std::string>();
  }
  return entries;
}

Result<void> SaveWorkspaceLocalPath(const std::string& project_dir, const std::string& id, const std::string& folder) {
  const std::string key(utils::TrimSpace(id));
  const std::string value(utils::TrimSpace(folder));
  if (key.empty() || value.empty()) return Fail("workspace e pasta local são obrigatórios");

  // Taken before the load and held until the write returns. If it covered only the write, two
  // requests could load the same map and the second would erase the first one's entry.
  std::lock_guard lock(StoreLock());
  auto entries = ZELVO_TRY(LoadWorkspaceLocalPaths(project_dir));
  // An id already in the map gets the new folder.
  entries[key] = value;
  // Built afresh, so only these two top-level keys are in the written file.
  utils::OrderedJson file = utils::OrderedJson::object();
  file["updatedAt"] = utils::FormatRFC3339(std::chrono::system_clock::now());
  file["workspaces"] = entries;
  ZELVO_TRY(utils::EnsureDir(utils::JoinPath(project_dir, ".zelvo")));
  return utils::WriteFileAtomic(WorkspaceLocalPathsFile(project_dir), utils::DumpJSON(file, 2), 0644);
}

}  // namespace zelvo::studio
