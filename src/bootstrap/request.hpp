// What a bootstrap run is asked to do, and the canonical form the engine
// works with.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bootstrap/destination.hpp"
#include "config/runtime.hpp"
#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::bootstrap {

// One file a run wrote: its path relative to the target folder ("/"
// separators) and "created", "updated" or "error".
struct BootstrapFileItem {
  std::string path;    // "path"
  std::string status;  // "status"
  bool operator==(const BootstrapFileItem&) const = default;
};

struct BootstrapRequest {
  std::string project_path;                     // ProjectPath; "project_path"
  std::string project_name;                     // ProjectName; "project_name"
  std::string runtime_asked;                    // "runtime" as asked: a runtime's text or label
  std::string destination_asked;                // "destination" as asked: "vault", "workspace" or another name
  std::string workspace_id;                     // WorkspaceID; "workspace_id"
  std::string workspace_name;                   // WorkspaceName; "workspace_name"
  std::string workspace_path;                   // WorkspacePath; "workspace_path"
  std::map<std::string, bool> items;            // "items": architecture, domains, flows, adrs, knowledge, memory
  bool allow_dangerous_read_only = false;       // AllowDangerousReadOnly; "allow_dangerous_read_only"
  std::vector<std::string> exclusions;          // "exclusions"
  std::map<std::string, std::string> metadata;  // "metadata": carried along
  std::vector<BootstrapFileItem> files;         // "files": carried along

  // The two texts above as NormalizeBootstrapRequest reads them, which also
  // leaves the texts in their canonical form; the engine acts on these.
  config::Runtime runtime = config::Runtime::kClaude;
  BootstrapDestination destination = BootstrapDestination::kVault;
};

void to_json(utils::OrderedJson& json, const BootstrapFileItem& item);
void to_json(utils::OrderedJson& json, const BootstrapRequest& request);
// Decoding errors name the member.
Result<BootstrapFileItem> DecodeBootstrapFileItem(const utils::Json& json);
Result<BootstrapRequest> DecodeBootstrapRequest(const utils::Json& json);

// The six document keys, in the order the engine lists them.
const std::vector<std::string>& BootstrapItemKeys();

// The canonical request, or the first problem found.
Result<BootstrapRequest> NormalizeBootstrapRequest(const BootstrapRequest& request);

// The folder that receives the documents: the vault, or the workspace's
// local folder for destination "workspace".
Result<std::string> ResolveBootstrapTargetPath(const std::string& vault_path, const BootstrapRequest& request);

}  // namespace zelvo::bootstrap
