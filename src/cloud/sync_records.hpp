// The records of a workspace synchronisation: what a pull brings, what a
// push sends and what the service answers to it.
#pragma once

#include <string>
#include <vector>

#include "utils/json.hpp"

namespace zelvo::cloud {

struct WorkspacePullFile {
  std::string Path;       // "path"
  std::string Content;    // "content"
  std::string Hash;       // "hash"
  long long Revision = 0;  // "revision"
  std::string AuthorID;   // "authorId", optional
  std::string UpdatedAt;  // "updatedAt", optional
};

struct WorkspacePullResult {
  std::string Status;                   // "status"
  long long WorkspaceRevision = 0;      // "workspaceRevision"
  std::vector<WorkspacePullFile> Files;  // "files"
};

struct WorkspacePushFile {
  std::string Path;     // "path"
  std::string Hash;     // "hash"
  std::string Content;  // "content"
};

// The request body of a push.
struct WorkspacePushInput {
  long long BaseRevision = 0;            // "baseRevision"
  std::vector<WorkspacePushFile> Files;  // "files"
};

struct WorkspacePushResultFile {
  std::string Path;        // "path"
  std::string Hash;        // "hash"
  long long Revision = 0;  // "revision"
  std::string Status;      // "status"
};

struct WorkspaceFileConflict {
  std::string Path;              // "path"
  std::string LocalHash;         // "localHash"
  std::string RemoteHash;        // "remoteHash"
  long long RemoteRevision = 0;  // "remoteRevision"
  std::string Content;           // "content": the service's current content
};

struct WorkspacePushResult {
  std::string Status;                           // "status"
  long long WorkspaceRevision = 0;              // "workspaceRevision"
  long long Created = 0;                        // "created"
  long long Updated = 0;                        // "updated"
  long long Unchanged = 0;                      // "unchanged"
  std::vector<WorkspaceFileConflict> Conflicts;  // "conflicts"
  std::vector<WorkspacePushResultFile> Files;    // "files"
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
