#include "bootstrap/workspace_record.hpp"

#include "workspace/bootstrap_record.hpp"

namespace zelvo::bootstrap {

workspace::BootstrapRecord workspaceBootstrapRecord(const BootstrapSession& s) {
  workspace::BootstrapRecord record;
  record.id = s.ID;
  record.project_name = s.ProjectName;
  record.project_path = s.ProjectPath;
  record.runtime = s.Runtime;
  record.workspace_id = s.WorkspaceID;
  record.workspace_name = s.WorkspaceName;
  record.target_path = s.TargetPath;
  record.readme_path = s.ReadmePath;
  record.snapshot_path = s.SnapshotPath;
  record.timeline_path = s.TimelinePath;
  record.elapsed = s.Elapsed;
  record.created_files = s.CreatedFiles;
  record.updated_files = s.UpdatedFiles;
  for (const auto& item : s.Files) record.files.push_back({item.Path, item.Status});
  record.allow_dangerous_read_only = s.AllowDangerousReadOnly;
  record.started_at = s.StartedAt;
  record.updated_at = s.UpdatedAt;
  return record;
}

Result<void> recordBootstrapInWorkspace(const std::string& target_path, const BootstrapSession& session) {
  return workspace::RecordBootstrap(target_path, workspaceBootstrapRecord(session));
}

}  // namespace zelvo::bootstrap
