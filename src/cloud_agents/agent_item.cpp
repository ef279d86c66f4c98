/*
 * Converts the short agent record to and from JSON and builds it from full agent details. Writing
 * goes through one field table, which decides what is left out when empty. Reading looks up each
 * key by hand and turns a missing or non-text member into an empty string, so a record written
 * without its empty members reads back unchanged.
 */
#include "cloud_agents/agent_item.hpp"

#include "cloud/record_fields.hpp"

namespace zelvo::cloud_agents {
namespace {

constexpr auto kAgentItemFields = std::tuple{
    cloud::Always("slug", &BootstrapCloudAgentItem::slug),
    cloud::Always("name", &BootstrapCloudAgentItem::name),
    cloud::OmitEmpty("version", &BootstrapCloudAgentItem::version),
    cloud::OmitEmpty("runtime", &BootstrapCloudAgentItem::runtime),
    cloud::OmitEmpty("type", &BootstrapCloudAgentItem::type),
    cloud::OmitEmpty("phase", &BootstrapCloudAgentItem::phase),
    cloud::OmitEmpty("checksum", &BootstrapCloudAgentItem::checksum),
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
  // Filled by position, so the order must follow the struct's declaration; all fields are strings,
  // and a swapped pair would still compile.
  item = {text("slug"), text("name"), text("version"), text("runtime"), text("type"), text("phase"),
          text("checksum")};
}

std::vector<BootstrapCloudAgentItem> BootstrapCloudAgentItems(const std::vector<cloud::CloudAgentDetail>& agents) {
  std::vector<BootstrapCloudAgentItem> items;
  items.reserve(agents.size());
  for (const auto& agent : agents) {
    items.push_back({agent.slug, agent.name, agent.version, agent.runtime, agent.type, agent.phase, agent.checksum});
  }
  return items;
}

}  // namespace zelvo::cloud_agents
