// The project's technical inventory, built from file metadata alone before
// any runtime is called: counts, size, stack, categories and a bounded list
// of file references.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "events/emitter.hpp"
#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::bootstrap {

inline constexpr std::size_t kMaxFileReferences = 1500;

struct BootstrapAnalysisItem {
  std::string Name;    // "name": the category
  int Count = 0;       // "count"
  std::string Status;  // "status", left out when empty
};
void to_json(utils::OrderedJson& json, const BootstrapAnalysisItem& item);

struct fileReference {
  std::string Path;  // relative to the root, "/" separators
  std::int64_t Size = 0;
  std::string Category;
};

struct projectInventory {
  std::string Root;
  long long FileCount = 0;
  long long DirCount = 0;
  std::int64_t SizeBytes = 0;
  std::vector<std::string> Stack;
  std::vector<BootstrapAnalysisItem> Categories;  // most files first
  std::vector<fileReference> Files;               // the first 1500 in walk order
  std::vector<std::string> Skipped;
  bool Truncated = false;
};

// node_modules, .git, dist, build, coverage, .cache, vendor
const std::vector<std::string>& defaultBootstrapExcludes();

// zelvo's own state (init logs, manifest, session records) is never part of
// the project it describes, at any depth.
inline constexpr std::string_view kZelvoStateFolder = ".zelvo";

// Walks the folder depth first, entries in byte order of their names,
// never following symbolic links and never reading file contents. Folders
// named as an exclusion (any case, defaults and .zelvo always included) are
// skipped, and so is each of `excluded_folders` (absolute paths, such as
// the vault) that lies inside the root: the notes a bootstrap writes are
// not the project's files. `threads` above 1 spreads the metadata reads;
// the result is the same.
Result<projectInventory> scanBootstrapProject(const std::string& root, const std::vector<std::string>& exclusions,
                                              int threads = 1, const std::vector<std::string>& excluded_folders = {});

void detectStack(std::string_view rel, std::set<std::string>& stack);
std::string detectCategory(std::string_view rel);

std::string inventoryMarkdown(const projectInventory& inventory);
void emitInventoryEvents(events::Emitter& emitter, const projectInventory& inventory);
// "512 B", "1.5 KiB", "1.0 MiB"
std::string humanBytes(std::int64_t size);
// The stack labels joined by " / ", or the gap phrase when there are none.
std::string stackText(const std::vector<std::string>& stack);

}  // namespace zelvo::bootstrap
