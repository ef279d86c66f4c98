/*
 * Converts cloud agent details into bootstrap items and moves those items to and from JSON, using
 * the same seven keys in both directions.
 */
#include "core/cloud_agents/agent_item.hpp"

#include "cloud/record_writer.hpp"

namespace zelvo::core {

void to_json(utils::OrderedJson& json, const BootstrapCloudAgentItem& item) {
  json = cloud::RecordWriter()
             .Always("slug", item.Slug)
             .Always("name", item.Name)
             .Optional("version", item.Version)
             .Optional("runtime", item.Runtime)
             .Optional("type", item.Type)
             .Optional("phase", item.Phase)
             .Optional("checksum", item.Checksum)
             .Done();
}

// A missing key or a value that is not a string reads as empty text instead of failing: a number
// under "version" leaves Version empty.
void from_json(const utils::Json& json, BootstrapCloudAgentItem& item) {
  auto text = [&json](const char* key) {
    auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  // Filled by position, so this order must match the member order of the struct; two swapped
  // strings would still compile.
  item = {text("slug"), text("name"), text("version"), text("runtime"), text("type"), text("phase"),
          text("checksum")};
}

std::vector<BootstrapCloudAgentItem> bootstrapCloudAgentItems(const std::vector<cloud::CloudAgentDetail>& agents) {
  std::vector<BootstrapCloudAgentItem> items;
  items.reserve(agents.size());
  for (const auto& agent : agents) {
    items.push_back({agent.Slug, agent.Name, agent.Version, agent.Runtime, agent.Type, agent.Phase, agent.Checksum});
  }
  return items;
}

}  // namespace zelvo::core
