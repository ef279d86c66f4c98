// The workspace records of the service: workspaces, members, invites, files
// and sync logs. Optional members are left out of JSON when empty or zero.
#pragma once

#include <optional>
#include <string>

#include "cloud/user.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud {

struct Workspace {
  std::string id;               // "id"
  std::string name;             // "name"
  std::string slug;             // "slug"
  std::string owner_id;         // OwnerID; "ownerId"
  std::string role;             // "role", optional: the caller's role
  std::string local_path;       // LocalPath; "localPath", optional
  long long members_count = 0;  // MembersCount; "membersCount", optional
  long long files_count = 0;    // FilesCount; "filesCount", optional
  std::string sync_status;      // SyncStatus; "syncStatus", optional
  std::string created_at;       // CreatedAt; "createdAt", optional, as the service sends it
  std::string updated_at;       // UpdatedAt; "updatedAt", optional
};

struct WorkspaceMember {
  std::string id;                   // "id": the membership, used in member paths
  std::string workspace_id;         // WorkspaceID; "workspaceId"
  std::string user_id;              // UserID; "userId"
  std::string role;                 // "role"
  std::string name;                 // "name", optional
  std::string email;                // "email", optional
  std::optional<cloud::User> user;  // "user", optional (absent or null)
  std::string created_at;           // CreatedAt; "createdAt", optional
  std::string updated_at;           // UpdatedAt; "updatedAt", optional
};

struct WorkspaceInvite {
  std::string id;            // "id"
  std::string workspace_id;  // WorkspaceID; "workspaceId"
  std::string email;         // "email"
  std::string role;          // "role"
  std::string token;         // "token": what the invited person accepts with
  std::string status;        // "status"
  std::string created_at;    // CreatedAt; "createdAt", optional
  std::string updated_at;    // UpdatedAt; "updatedAt", optional
};

struct WorkspaceFile {
  std::string id;                  // "id", optional
  std::string workspace_id;        // WorkspaceID; "workspaceId", optional
  std::string path;                // "path"
  std::string current_hash;        // CurrentHash; "currentHash", optional
  long long current_revision = 0;  // CurrentRevision; "currentRevision", optional
  std::string last_author_id;      // LastAuthorID; "lastAuthorId", optional
  std::string created_at;          // CreatedAt; "createdAt", optional
  std::string updated_at;          // UpdatedAt; "updatedAt", optional
};

struct WorkspaceSyncLog {
  std::string id;               // "id"
  std::string workspace_id;     // WorkspaceID; "workspaceId"
  std::string user_id;          // UserID; "userId"
  std::string direction;        // "direction"
  long long files_changed = 0;  // FilesChanged; "filesChanged"
  std::string status;           // "status"
  std::string started_at;       // StartedAt; "startedAt", optional
  std::string finished_at;      // FinishedAt; "finishedAt", optional
  std::string created_at;       // CreatedAt; "createdAt", optional
};

void to_json(utils::OrderedJson& json, const Workspace& record);
void to_json(utils::OrderedJson& json, const WorkspaceMember& record);
void to_json(utils::OrderedJson& json, const WorkspaceInvite& record);
void to_json(utils::OrderedJson& json, const WorkspaceFile& record);
void to_json(utils::OrderedJson& json, const WorkspaceSyncLog& record);

void DecodeValue(const utils::Json& value, Workspace& record);
void DecodeValue(const utils::Json& value, WorkspaceMember& record);
void DecodeValue(const utils::Json& value, WorkspaceInvite& record);
void DecodeValue(const utils::Json& value, WorkspaceFile& record);
void DecodeValue(const utils::Json& value, WorkspaceSyncLog& record);

}  // namespace zelvo::cloud
