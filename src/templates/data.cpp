/*
 * Builds the values for the asset templates and turns them into the JSON object in which the
 * template engine looks up fields. The keys in ToJSON are what templates write after the dot, so
 * renaming one makes a template that evaluates the old name fail.
 */
#include "templates/data.hpp"

namespace zelvo::templates {

Data NewData(const config::Setup& setup) { return NewData(setup, utils::Clock::now()); }

Data NewData(const config::Setup& setup, utils::TimePoint now) {
  // Aggregate order: the Setup base first, then the date.
  return Data{setup, utils::FormatDate(now)};
}

utils::Json ToJSON(const Data& data) {
  return utils::Json{
      {"SupervisorName", data.supervisor_name},
      {"TechLeadName", data.tech_lead_name},
      {"OrchestratorName", data.orchestrator_name},
      {"BackendName", data.backend_name},
      {"FrontendName", data.frontend_name},
      {"ArchitectName", data.architect_name},
      {"QAName", data.qa_name},
      {"KnowledgeName", data.knowledge_name},
      {"BootloaderName", data.bootloader_name},
      {"VaultPath", data.vault_path},
      {"Agent", data.agent.String()},
      {"MCPFilesystem", data.mcp_filesystem},
      {"MCPMemory", data.mcp_memory},
      {"ProjectDir", data.project_dir},
      {"Date", data.date},
  };
}

}  // namespace zelvo::templates
