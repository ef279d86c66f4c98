// The cloud-agent catalogue: any signed-in user reads it.
#include "cloud_service/service.hpp"
#include "cloud_service/service_error.hpp"

namespace zelvo::cloud_service {
namespace {

// Readers pick columns by position: FillSummary takes 0 to 8 and GetCloudAgent 9 to 11. A new
// column belongs at the end, or these indexes shift. Callers append their own WHERE or ORDER BY
// with a leading space.
constexpr std::string_view kAgentColumns =
    "SELECT slug, name, role, description, version, runtime, type, phase, checksum, instructions,"
    " global_instructions, package_files FROM cloud_agents";

void FillSummary(const SqlRow& row, cloud::CloudAgentSummary& agent) {
  agent.slug = row.Text(0);
  agent.name = row.Text(1);
  agent.role = row.Text(2);
  agent.description = row.Text(3);
  agent.version = row.Text(4);
  agent.runtime = row.Text(5);
  agent.type = row.Text(6);
  agent.phase = row.Text(7);
  agent.checksum = row.Text(8);
}

// Lenient by design of its checks: text that is not a JSON array gives an empty list, and an item
// without a string path and content is skipped while the others are kept. is_object comes first
// because value() throws on anything else.
std::vector<cloud::CloudAgentFile> StoredPackageFiles(const std::string& text) {
  std::vector<cloud::CloudAgentFile> files;
  Result<utils::Json> parsed = utils::ParseJSON(text);
  if (!parsed || !parsed->is_array()) return files;
  for (const utils::Json& item : *parsed) {
    if (item.is_object() && item.value("path", utils::Json()).is_string() &&
        item.value("content", utils::Json()).is_string()) {
      files.push_back(cloud::CloudAgentFile{item["path"].get<std::string>(), item["content"].get<std::string>()});
    }
  }
  return files;
}

}  // namespace

Result<std::vector<cloud::CloudAgentSummary>> Service::ListCloudAgents(const Caller&) {
  std::vector<cloud::CloudAgentSummary> agents;
  ZELVO_TRY(store_.Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    // Emptied first, so that a repeated run of the body would not list agents twice.
    agents.clear();
    std::vector<SqlRow> rows = ZELVO_TRY(connection.Query(std::string(kAgentColumns) + " ORDER BY slug"));
    for (const SqlRow& row : rows) FillSummary(row, agents.emplace_back());
    return {};
  }));
  return agents;
}

Result<cloud::CloudAgentDetail> Service::GetCloudAgent(const Caller&, std::string_view slug) {
  std::optional<cloud::CloudAgentDetail> agent;
  ZELVO_TRY(store_.Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    std::optional<SqlRow> row =
        ZELVO_TRY(connection.QueryOne(std::string(kAgentColumns) + " WHERE slug = ?", {std::string(slug)}));
    // An unknown slug ends the transaction normally with agent still empty; the 404 is made after
    // it.
    if (!row) return {};
    agent.emplace();
    FillSummary(*row, *agent);
    agent->instructions = row->Text(9);
    agent->global_instructions = row->Text(10);
    agent->package_files = StoredPackageFiles(row->Text(11));
    return {};
  }));
  if (!agent) return Fail(ServiceError(404, "Agente não encontrado no catálogo."));
  return *agent;
}

}  // namespace zelvo::cloud_service
