// Registering a finished run in the workspace folder it wrote into.
#pragma once

#include "core/bootstrap/session.hpp"
#include "utils/error.hpp"

namespace zelvo::core {

// Stores the run's record under <target>/.zelvo/bootstraps and marks the
// workspace as holding unsent work.
Result<void> recordBootstrapInWorkspace(const std::string& target_path, const BootstrapSession& session);

}  // namespace zelvo::core
