// Cloud agent packages in a bootstrap: loaded once per run when the user is
// logged in, cached under the project's .zelvo/cloud-agents/, chosen per
// phase and appended to that phase's prompt as a block of instructions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cloud/access.hpp"
#include "cloud/cloud_agent_records.hpp"
#include "cloud_agents/agent_item.hpp"
#include "events/emitter.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"
#include "utils/time_format.hpp"

namespace zelvo::cloud_agents {

struct BootstrapCloudAgentsBundle {
  bool enabled = false;
  std::string reason;                           // why the agents are off; empty when enabled
  std::vector<cloud::CloudAgentDetail> agents;  // by slug, ascending byte order
};

// The phase a block is built for: its identifier ("phase-2"), number and title.
struct CloudAgentPhase {
  std::string id;
  int number = 0;
  std::string title;
};

// Never fails: every problem is a warning event and a disabled (or smaller)
// bundle. `runtime` is the run's runtime id, shown in the agent events.
// The session is read and saved where `access`'s environment puts it.
BootstrapCloudAgentsBundle LoadBootstrapCloudAgents(const ContextPtr& ctx, const cloud::Access& access,
                                                    const std::string& project_dir, std::string_view runtime,
                                                    events::Emitter& emit);

// manifest.json and one file per agent under <project>/.zelvo/cloud-agents
// (folder 0700, files 0600); the first failure is returned.
Result<void> WriteBootstrapCloudAgentsCache(const std::string& project_dir, std::string_view base_url,
                                            std::string_view user_id,
                                            const std::vector<cloud::CloudAgentDetail>& agents,
                                            utils::TimePoint fetched_at);

// The agents that serve the phase ("supervisor", the phase's roles, or an
// agent whose own phase is "all" or the phase id); all of them when none does.
std::vector<cloud::CloudAgentDetail> SelectBootstrapCloudAgents(const CloudAgentPhase& phase,
                                                                const std::vector<cloud::CloudAgentDetail>& agents);

// The block appended to the phase's prompt; empty without agents.
std::string FormatBootstrapCloudAgents(const CloudAgentPhase& phase, std::string_view runtime,
                                       const std::vector<cloud::CloudAgentDetail>& agents);

// Trimmed, and cut to `limit` code points with a note when longer.
std::string TrimForPrompt(std::string_view value, int limit);

}  // namespace zelvo::cloud_agents
