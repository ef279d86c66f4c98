// The records of a workspace synchronisation: what a pull brings, what a
// push sends and what the service answers to it.
#pragma once

#include <string>
#include <vector>

#include "utils/json.hpp"

namespace zelvo::cloud {

struct WorkspacePullFile {
  std::string path;        // "path"
  std::string content;     // "content"
  std::string hash;        // "hash"
  long long revision = 0;  // "revision"
  std::string author_id;   // AuthorID; "authorId", optional
  std::string updated_at;  // UpdatedAt; "updatedAt", optional
};

struct WorkspacePullResult {
  std::string status;                    // "status"
  long long workspace_revision = 0;      // WorkspaceRevision; "workspaceRevision"
  std::vector<WorkspacePullFile> files;  // "files"
};

struct WorkspacePushFile {
  std::string path;     // "path"
  std::string hash;     // "hash"
  std::string content;  // "content"
};

// The request body of a push.
struct WorkspacePushInput {
  long long base_revision = 0;           // BaseRevision; "baseRevision"
  std::vector<WorkspacePushFile> files;  // "files"
};

struct WorkspacePushResultFile {
  std::string path;        // "path"
  std::string hash;        // "hash"
  long long revision = 0;  // "revision"
  std::string status;      // "status"
};

struct WorkspaceFileConflict {
  std::string path;               // "path"
  std::string local_hash;         // LocalHash; "localHash"
  std::string remote_hash;        // RemoteHash; "remoteHash"
  long long remote_revision = 0;  // RemoteRevision; "remoteRevision"
  std::string content;            // "content": the service's current content
};

struct WorkspacePushResult {
  std::string status;                            // "status"
  long long workspace_revision = 0;              // WorkspaceRevision; "workspaceRevision"
  long long created = 0;                         // "created"
  long long updated = 0;                         // "updated"
  long long unchanged = 0;                       // "unchanged"
  std::vector<WorkspaceFileConflict> conflicts;  // "conflicts"
  std::vector<WorkspacePushResultFile> files;    // "files"
};

void to_json(utils::OrderedJson& json, const WorkspacePullFile& record);
void to_json(utils::OrderedJson& json, const WorkspacePullResult& record);
void to_json(utils::OrderedJson& json, const WorkspacePushFile& record);
void to_json(utils::OrderedJson& json, const WorkspacePushInput& record);
void to_json(utils::OrderedJson& json, const WorkspacePushResultFile& record);
void to_json(utils::OrderedJson& json, const WorkspaceFileConflict& record);
void to_json(utils::OrderedJson& json, const WorkspacePushResult& record);

void DecodeValue(const utils::Json& value, WorkspacePullFile& record);
void DecodeValue(const utils::Json& value, WorkspacePullResult& record);
void DecodeValue(const utils::Json& value, WorkspacePushResultFile& record);
void DecodeValue(const utils::Json& value, WorkspaceFileConflict& record);
void DecodeValue(const utils::Json& value, WorkspacePushResult& record);

}  // namespace zelvo::cloud
