// The six analysis phases: which documents switch each on, the prompt each
// sends and the vault files each is expected to produce.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bootstrap/request.hpp"
#include "bootstrap/scan.hpp"
#include "cloud/cloud_agent_records.hpp"
#include "events/emitter.hpp"
#include "utils/error.hpp"
#include "utils/time_format.hpp"

namespace zelvo::bootstrap {

struct BootstrapPhase {
  std::string id;
  int number = 0;
  std::string title;
  std::string description;
  std::string item_key;                     // ItemKey
  std::string template_path;                // TemplatePath
  std::vector<std::string> default_files;   // DefaultFiles; with {{project}} and {{slug}}
  bool always_run_base = false;             // AlwaysRunBase
  std::vector<std::string> default_titles;  // what the links to DefaultFiles show
};

// Event payload of the phase events.
struct BootstrapPhaseStatus {
  std::string id;           // "id"
  std::string title;        // "title"
  std::string description;  // "description"
  std::string status;       // "status"
  std::string elapsed;      // "elapsed", left out when empty
};
void to_json(utils::OrderedJson& json, const BootstrapPhaseStatus& status);

const std::vector<BootstrapPhase>& BootstrapPhases();

// Phase 1 whenever anything is selected; every other phase by its own key.
std::vector<BootstrapPhase> SelectedBootstrapPhases(const std::map<std::string, bool>& items);

// One "pending" announcement per selected phase, in order.
void EmitPhaseSeed(events::Emitter& emitter, const std::vector<BootstrapPhase>& phases);

std::vector<std::string> ResolveBootstrapPhaseFiles(const BootstrapPhase& phase, const BootstrapRequest& request);

// The labels of the true keys, by key in byte order.
std::vector<std::string> SelectedItemLabels(const std::map<std::string, bool>& items);

// The phase's template rendered with the project data, followed by the
// cloud agents' block for this phase; `generated_at` is the time it names.
Result<std::string> RenderBootstrapPrompt(const BootstrapPhase& phase, const BootstrapRequest& request,
                                          const std::string& vault_path, const ProjectInventory& inventory,
                                          const std::vector<cloud::CloudAgentDetail>& cloud_agents,
                                          utils::TimePoint generated_at);

}  // namespace zelvo::bootstrap
