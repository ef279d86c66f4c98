// The short form of a cloud agent that took part in a bootstrap: kept in the
// cache manifest and in the bootstrap session.
#pragma once

#include <string>
#include <vector>

#include "cloud/cloud_agent_records.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud_agents {

struct BootstrapCloudAgentItem {
  std::string slug;      // "slug"
  std::string name;      // "name"
  std::string version;   // "version", left out when empty
  std::string runtime;   // "runtime", left out when empty
  std::string type;      // "type", left out when empty
  std::string phase;     // "phase", left out when empty
  std::string checksum;  // "checksum", left out when empty
};

void to_json(utils::OrderedJson& json, const BootstrapCloudAgentItem& item);
// Reads the members present; unknown ones are ignored.
void from_json(const utils::Json& json, BootstrapCloudAgentItem& item);

// One item per agent, in the agents' order.
std::vector<BootstrapCloudAgentItem> BootstrapCloudAgentItems(const std::vector<cloud::CloudAgentDetail>& agents);

}  // namespace zelvo::cloud_agents
