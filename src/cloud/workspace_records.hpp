// The workspace records of the service: workspaces, members, invites, files
// and sync logs. Optional members are left out of JSON when empty or zero.
#pragma once

#include <optional>
#include <string>

#include "cloud/user.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud {

struct Workspace {
  std::string ID;          // "id"
  std::string Name;        // "name"
  std::string Slug;        // "slug"
  std::string OwnerID;     // "ownerId"
  std::string Role;        // "role", optional: the caller's role
  std::string LocalPath;   // "localPath", optional
  long long MembersCount = 0;  // "membersCount", optional
  long long FilesCount = 0;    // "filesCount", optional
  std::string SyncStatus;  // "syncStatus", optional
  std::string CreatedAt;   // "createdAt", optional, as the service sends it
  std::string UpdatedAt;   // "updatedAt", optional
};

struct WorkspaceMember {
  std::string ID;           // "id": the membership, used in member paths
  std::string WorkspaceID;  // "workspaceId"
  std::string UserID;       // "userId"
  std::string Role;         // "role"
  std::string Name;         // "name", optional
  std::string Email;        // "email", optional
  std::optional<cloud::User> User;  // "user", optional (absent or null)
  std::string CreatedAt;    // "createdAt", optional
  std::string UpdatedAt;    // "updatedAt", optional
};

struct WorkspaceInvite {
  std::string ID;           // "id"
  std::string WorkspaceID;  // "workspaceId"
  std::string Email;        // "email"
  std::string Role;         // "role"
  std::string Token;        // "token": what the invited person accepts with
  std::string Status;       // "status"
  std::string CreatedAt;    // "createdAt", optional
  std::string UpdatedAt;    // "updatedAt", optional
};

struct WorkspaceFile {
  std::string ID;            // "id", optional
  std::string WorkspaceID;   // "workspaceId", optional
  std::string Path;          // "path"
  std::string CurrentHash;   // "currentHash", optional
  long long CurrentRevision = 0;  // "currentRevision", optional
  std::string LastAuthorID;  // "lastAuthorId", optional
  std::string CreatedAt;     // "createdAt", optional
  std::string UpdatedAt;     // "updatedAt", optional
};

struct WorkspaceSyncLog {
  std::string ID;           // "id"
  std::string WorkspaceID;  // "workspaceId"
  std::string UserID;       // "userId"
  std::string Direction;    // "direction"
  long long FilesChanged = 0;  // "filesChanged"
  std::string Status;       // "status"
  std::string StartedAt;    // "startedAt", optional
  std::string FinishedAt;   // "finishedAt", optional
  std::string CreatedAt;    // "createdAt", optional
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
