// Analysing and creating the vault in a folder the desktop app's user picked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "edges/engine_edges.hpp"
#include "events/emitter.hpp"
#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::studio::setup {

struct VaultAnalysis {
  std::string path;           // "path": expanded and absolute
  bool exists = false;        // "exists"
  bool is_directory = false;  // IsDirectory; "is_directory"
  bool writable = false;      // "writable"
  bool complete = false;      // "complete"
  // "missing": the template paths that are missing; null when the folder
  // does not exist.
  std::optional<std::vector<std::string>> missing;
  std::string message;        // "message"
};

void to_json(utils::OrderedJson& json, const VaultAnalysis& analysis);

// Looks at the folder and, when it is a directory, makes it the project's
// vault (saved in the project configuration). A missing folder or a file
// is an answer, not an error. A null emitter emits nothing.
// Obsidian is looked for through the engine's programs; a project without
// configuration starts from the defaults of the engine's environment.
Result<VaultAnalysis> AnalyzeStudioVault(const edges::EngineEdges& engine, const std::string& project_dir,
                                         const std::string& chosen_path, events::Emitter* emitter);

// Writes the vault template into an existing folder (keeping what is there)
// through a write session of its own, and makes the folder the project's
// vault.
Result<VaultAnalysis> CreateStudioVaultTemplate(const edges::EngineEdges& engine, const std::string& project_dir,
                                                const std::string& chosen_path, events::Emitter* emitter);

}  // namespace zelvo::studio::setup
