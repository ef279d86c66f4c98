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
  std::string Path;    // "path"
  std::string Status;  // "status"
  bool operator==(const BootstrapFileItem&) const = default;
};

struct BootstrapRequest {
  std::string ProjectPath;               // "project_path"
  std::string ProjectName;               // "project_name"
  std::string Runtime;                   // "runtime" as asked: a runtime's text or label
  std::string Destination;               // "destination" as asked: "vault", "workspace" or another name
  std::string WorkspaceID;               // "workspace_id"
  std::string WorkspaceName;             // "workspace_name"
  std::string WorkspacePath;             // "workspace_path"
  std::map<std::string, bool> Items;     // "items": architecture, domains, flows, adrs, knowledge, memory
  bool AllowDangerousReadOnly = false;   // "allow_dangerous_read_only"
  std::vector<std::string> Exclusions;   // "exclusions"
  std::map<std::string, std::string> Metadata;  // "metadata": carried along
  std::vector<BootstrapFileItem> Files;  // "files": carried along

  // The two texts above as normalizeBootstrapRequest reads them, which also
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
Result<BootstrapRequest> normalizeBootstrapRequest(const BootstrapRequest& request);

// The folder that receives the documents: the vault, or the workspace's
// local folder for destination "workspace".
Result<std::string> resolveBootstrapTargetPath(const std::string& vault_path, const BootstrapRequest& request);

}  // namespace zelvo::bootstrap
