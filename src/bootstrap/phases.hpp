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

struct bootstrapPhase {
  std::string ID;
  int Number = 0;
  std::string Title;
  std::string Description;
  std::string ItemKey;
  std::string TemplatePath;
  std::vector<std::string> DefaultFiles;  // with {{project}} and {{slug}}
  bool AlwaysRunBase = false;
  std::vector<std::string> DefaultTitles;  // what the links to DefaultFiles show
};

// Event payload of the phase events.
struct BootstrapPhaseStatus {
  std::string ID;           // "id"
  std::string Title;        // "title"
  std::string Description;  // "description"
  std::string Status;       // "status"
  std::string Elapsed;      // "elapsed", left out when empty
};
void to_json(utils::OrderedJson& json, const BootstrapPhaseStatus& status);

const std::vector<bootstrapPhase>& bootstrapPhases();

// Phase 1 whenever anything is selected; every other phase by its own key.
std::vector<bootstrapPhase> selectedBootstrapPhases(const std::map<std::string, bool>& items);

// One "pending" announcement per selected phase, in order.
void emitPhaseSeed(events::Emitter& emitter, const std::vector<bootstrapPhase>& phases);

std::vector<std::string> resolveBootstrapPhaseFiles(const bootstrapPhase& phase, const BootstrapRequest& request);

// The labels of the true keys, by key in byte order.
std::vector<std::string> selectedItemLabels(const std::map<std::string, bool>& items);

// The phase's template rendered with the project data, followed by the
// cloud agents' block for this phase; `generated_at` is the time it names.
Result<std::string> renderBootstrapPrompt(const bootstrapPhase& phase, const BootstrapRequest& request,
                                          const std::string& vault_path, const projectInventory& inventory,
                                          const std::vector<cloud::CloudAgentDetail>& cloud_agents,
                                          utils::TimePoint generated_at);

}  // namespace zelvo::bootstrap
