// The data the asset templates are rendered with: every field of the project
// setup under its own name ({{.VaultPath}}, {{.SupervisorName}}, ...) plus
// {{.Date}}, today's local date as YYYY-MM-DD.
#pragma once

#include <string>

#include "config/setup.hpp"
#include "utils/json.hpp"
#include "utils/time_format.hpp"

namespace zelvo::templates {

struct Data : config::Setup {
  std::string date;
};

// The setup with the current local date.
Data NewData(const config::Setup& setup);
// The setup with the local date of `now`.
Data NewData(const config::Setup& setup, utils::TimePoint now);

// The form templates see: a JSON object with one member per field, named as
// the field (the legacy OrchestratorName and ArchitectName included), Agent as
// its text and the MCP switches as booleans.
utils::Json ToJSON(const Data& data);

}  // namespace zelvo::templates
