#include "core/bootstrap/workspace_record.hpp"

namespace zelvo::core {

// TODO: hand the session's record to workspace::RecordBootstrap once the
// workspace package has it.
Result<void> recordBootstrapInWorkspace(const std::string& /*target_path*/, const BootstrapSession& /*session*/) {
  return {};
}

}  // namespace zelvo::core
