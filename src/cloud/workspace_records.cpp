#include "cloud/workspace_records.hpp"

#include "cloud/json_decode.hpp"
#include "cloud/record_writer.hpp"

namespace zelvo::cloud {

void to_json(utils::OrderedJson& json, const Workspace& r) {
  json = RecordWriter()
             .Always("id", r.ID)
             .Always("name", r.Name)
             .Always("slug", r.Slug)
             .Always("ownerId", r.OwnerID)
             .Optional("role", r.Role)
             .Optional("localPath", r.LocalPath)
             .Optional("membersCount", r.MembersCount)
             .Optional("filesCount", r.FilesCount)
             .Optional("syncStatus", r.SyncStatus)
             .Optional("createdAt", r.CreatedAt)
             .Optional("updatedAt", r.UpdatedAt)
             .Done();
}

void to_json(utils::OrderedJson& json, const WorkspaceMember& r) {
  RecordWriter writer;
  writer.Always("id", r.ID)
      .Always("workspaceId", r.WorkspaceID)
      .Always("userId", r.UserID)
      .Always("role", r.Role)
      .Optional("name", r.Name)
      .Optional("email", r.Email);
  if (r.User) writer.Always("user", *r.User);
  json = writer.Optional("createdAt", r.CreatedAt).Optional("updatedAt", r.UpdatedAt).Done();
}

void to_json(utils::OrderedJson& json, const WorkspaceInvite& r) {
  json = RecordWriter()
             .Always("id", r.ID)
             .Always("workspaceId", r.WorkspaceID)
             .Always("email", r.Email)
             .Always("role", r.Role)
             .Always("token", r.Token)
             .Always("status", r.Status)
             .Optional("createdAt", r.CreatedAt)
             .Optional("updatedAt", r.UpdatedAt)
             .Done();
}

void to_json(utils::OrderedJson& json, const WorkspaceFile& r) {
  json = RecordWriter()
             .Optional("id", r.ID)
             .Optional("workspaceId", r.WorkspaceID)
             .Always("path", r.Path)
             .Optional("currentHash", r.CurrentHash)
             .Optional("currentRevision", r.CurrentRevision)
             .Optional("lastAuthorId", r.LastAuthorID)
             .Optional("createdAt", r.CreatedAt)
             .Optional("updatedAt", r.UpdatedAt)
             .Done();
}

void to_json(utils::OrderedJson& json, const WorkspaceSyncLog& r) {
  json = RecordWriter()
             .Always("id", r.ID)
             .Always("workspaceId", r.WorkspaceID)
             .Always("userId", r.UserID)
             .Always("direction", r.Direction)
             .Always("filesChanged", r.FilesChanged)
             .Always("status", r.Status)
             .Optional("startedAt", r.StartedAt)
             .Optional("finishedAt", r.FinishedAt)
             .Optional("createdAt", r.CreatedAt)
             .Done();
}

void DecodeValue(const utils::Json& value, Workspace& r) {
  FieldReader reader(value, "Workspace");
  reader.Text("id", r.ID);
  reader.Text("name", r.Name);
  reader.Text("slug", r.Slug);
  reader.Text("ownerId", r.OwnerID);
  reader.Text("role", r.Role);
  reader.Text("localPath", r.LocalPath);
  reader.Integer("membersCount", r.MembersCount);
  reader.Integer("filesCount", r.FilesCount);
  reader.Text("syncStatus", r.SyncStatus);
  reader.Text("createdAt", r.CreatedAt);
  reader.Text("updatedAt", r.UpdatedAt);
}

void DecodeValue(const utils::Json& value, WorkspaceMember& r) {
  FieldReader reader(value, "WorkspaceMember");
  reader.Text("id", r.ID);
  reader.Text("workspaceId", r.WorkspaceID);
  reader.Text("userId", r.UserID);
  reader.Text("role", r.Role);
  reader.Text("name", r.Name);
  reader.Text("email", r.Email);
  if (value.is_object() && value.contains("user") && !value["user"].is_null()) {
    r.User.emplace();
    reader.Record("user", *r.User);
  }
  reader.Text("createdAt", r.CreatedAt);
  reader.Text("updatedAt", r.UpdatedAt);
}

void DecodeValue(const utils::Json& value, WorkspaceInvite& r) {
  FieldReader reader(value, "WorkspaceInvite");
  reader.Text("id", r.ID);
  reader.Text("workspaceId", r.WorkspaceID);
  reader.Text("email", r.Email);
  reader.Text("role", r.Role);
  reader.Text("token", r.Token);
  reader.Text("status", r.Status);
  reader.Text("createdAt", r.CreatedAt);
  reader.Text("updatedAt", r.UpdatedAt);
}

void DecodeValue(const utils::Json& value, WorkspaceFile& r) {
  FieldReader reader(value, "WorkspaceFile");
  reader.Text("id", r.ID);
  reader.Text("workspaceId", r.WorkspaceID);
  reader.Text("path", r.Path);
  reader.Text("currentHash", r.CurrentHash);
  reader.Integer("currentRevision", r.CurrentRevision);
  reader.Text("lastAuthorId", r.LastAuthorID);
  reader.Text("createdAt", r.CreatedAt);
  reader.Text("updatedAt", r.UpdatedAt);
}

void DecodeValue(const utils::Json& value, WorkspaceSyncLog& r) {
  FieldReader reader(value, "WorkspaceSyncLog");
  reader.Text("id", r.ID);
  reader.Text("workspaceId", r.WorkspaceID);
  reader.Text("userId", r.UserID);
  reader.Text("direction", r.Direction);
  reader.Integer("filesChanged", r.FilesChanged);
  reader.Text("status", r.Status);
  reader.Text("startedAt", r.StartedAt);
  reader.Text("finishedAt", r.FinishedAt);
  reader.Text("createdAt", r.CreatedAt);
}

}  // namespace zelvo::cloud
