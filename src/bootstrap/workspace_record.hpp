// Registering a finished run in the workspace folder it wrote into.
#pragma once

#include "bootstrap/session.hpp"
#include "utils/error.hpp"
#include "workspace/bootstrap_record.hpp"

namespace zelvo::bootstrap {

// The workspace's record of a finished session, field for field.
workspace::BootstrapRecord WorkspaceBootstrapRecord(const BootstrapSession& session);

// Stores the run's record under <target>/.zelvo/bootstraps and marks the
// workspace as holding unsent work; `now` fills the record's blank id and time.
Result<void> RecordBootstrapInWorkspace(const std::string& target_path, const BootstrapSession& session,
                                        utils::TimePoint now);

}  // namespace zelvo::bootstrap
