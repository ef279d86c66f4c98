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
  std::string name;    // "name": the category
  int count = 0;       // "count"
  std::string status;  // "status", left out when empty
};
void to_json(utils::OrderedJson& json, const BootstrapAnalysisItem& item);

struct FileReference {
  std::string path;  // relative to the root, "/" separators
  std::int64_t size = 0;
  std::string category;
};

struct ProjectInventory {
  std::string root;
  long long file_count = 0;     // FileCount
  long long dir_count = 0;      // DirCount
  std::int64_t size_bytes = 0;  // SizeBytes
  std::vector<std::string> stack;
  std::vector<BootstrapAnalysisItem> categories;  // most files first
  std::vector<FileReference> files;               // the first 1500 in walk order
  std::vector<std::string> skipped;
  bool truncated = false;
};

// node_modules, .git, dist, build, coverage, .cache, vendor
const std::vector<std::string>& DefaultBootstrapExcludes();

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
Result<ProjectInventory> ScanBootstrapProject(const std::string& root, const std::vector<std::string>& exclusions,
                                              int threads = 1, const std::vector<std::string>& excluded_folders = {});

void DetectStack(std::string_view rel, std::set<std::string>& stack);
std::string DetectCategory(std::string_view rel);

std::string InventoryMarkdown(const ProjectInventory& inventory);
void EmitInventoryEvents(events::Emitter& emitter, const ProjectInventory& inventory);
// "512 B", "1.5 KiB", "1.0 MiB"
std::string HumanBytes(std::int64_t size);
// The stack labels joined by " / ", or the gap phrase when there are none.
std::string StackText(const std::vector<std::string>& stack);

}  // namespace zelvo::bootstrap
