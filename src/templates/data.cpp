#include "templates/data.hpp"

namespace zelvo::templates {

Data NewData(const config::Setup& setup) { return NewData(setup, utils::Clock::now()); }

Data NewData(const config::Setup& setup, utils::TimePoint now) {
  return Data{setup, utils::FormatDate(now)};
}

utils::Json ToJSON(const Data& data) {
  return utils::Json{
      {"SupervisorName", data.SupervisorName},
      {"TechLeadName", data.TechLeadName},
      {"OrchestratorName", data.OrchestratorName},
      {"BackendName", data.BackendName},
      {"FrontendName", data.FrontendName},
      {"ArchitectName", data.ArchitectName},
      {"QAName", data.QAName},
      {"KnowledgeName", data.KnowledgeName},
      {"BootloaderName", data.BootloaderName},
      {"VaultPath", data.VaultPath},
      {"Agent", data.Agent.String()},
      {"MCPFilesystem", data.MCPFilesystem},
      {"MCPMemory", data.MCPMemory},
      {"ProjectDir", data.ProjectDir},
      {"Date", data.Date},
  };
}

}  // namespace zelvo::templates
