#include "cloud_agents/agent_item.hpp"

#include "cloud/record_fields.hpp"

namespace zelvo::cloud_agents {
namespace {

constexpr auto kAgentItemFields = std::tuple{
    cloud::Always("slug", &BootstrapCloudAgentItem::Slug),
    cloud::Always("name", &BootstrapCloudAgentItem::Name),
    cloud::OmitEmpty("version", &BootstrapCloudAgentItem::Version),
    cloud::OmitEmpty("runtime", &BootstrapCloudAgentItem::Runtime),
    cloud::OmitEmpty("type", &BootstrapCloudAgentItem::Type),
    cloud::OmitEmpty("phase", &BootstrapCloudAgentItem::Phase),
    cloud::OmitEmpty("checksum", &BootstrapCloudAgentItem::Checksum),
};

}  // namespace

void to_json(utils::OrderedJson& json, const BootstrapCloudAgentItem& item) {
  json = cloud::EncodeRecord(item, kAgentItemFields);
}

void from_json(const utils::Json& json, BootstrapCloudAgentItem& item) {
  auto text = [&json](const char* key) {
    auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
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

}  // namespace zelvo::cloud_agents
