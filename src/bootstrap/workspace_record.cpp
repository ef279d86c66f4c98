/*
 * Translates a bootstrap session into the workspace package's own record type and hands it over
 * for storage, so that package need not take a session.
 */
#include "bootstrap/workspace_record.hpp"

#include "workspace/bootstrap_record.hpp"

namespace zelvo::bootstrap {

// The copy is by hand: a field added to both types stays at its default in the stored record until
// it is assigned here.
workspace::BootstrapRecord WorkspaceBootstrapRecord(const BootstrapSession& s) {
  workspace::BootstrapRecord record;
  record.id = s.id;
  record.project_name = s.project_name;
  record.project_path = s.project_path;
  record.runtime = s.runtime;
  record.workspace_id = s.workspace_id;
  record.workspace_name = s.workspace_name;
  record.target_path = s.target_path;
  record.readme_path = s.readme_path;
  record.snapshot_path = s.snapshot_path;
  record.timeline_path = s.timeline_path;
  record.elapsed = s.elapsed;
  record.created_files = s.created_files;
  record.updated_files = s.updated_files;
  // Only path and status are carried over, in the session's order.
  for (const auto& item : s.files) record.files.push_back({item.path, item.status});
  record.allow_dangerous_read_only = s.allow_dangerous_read_only;
  record.started_at = s.started_at;
  record.updated_at = s.updated_at;
  return record;
}

Result<void> RecordBootstrapInWorkspace(const std::string& target_path, const BootstrapSession& session,
                                        utils::TimePoint now) {
  // The folder written to comes from the argument, not from session.target_path.
  return workspace::RecordBootstrap(target_path, WorkspaceBootstrapRecord(session), now);
}

}  // namespace zelvo::bootstrap
