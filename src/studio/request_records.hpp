// The JSON bodies the bridge accepts. Keys a record does not name are
// ignored, missing keys (or null) take empty values; a body that is not a
// JSON object, or a key of the wrong type, is "payload inválido".
#pragma once

#include <string>
#include <string_view>

#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::studio {

struct CloudAuthRequest {
  std::string name;
  std::string email;
  std::string password;
  std::string api_url;  // "api_url"
};

struct OpenPathRequest {
  std::string path;
  std::string base;
};

struct VaultPathRequest {
  std::string path;
};

struct WorkspaceCreateRequest {
  std::string name;
  std::string slug;
  std::string local_path;  // LocalPath; "localPath"
};

struct WorkspaceInviteRequest {
  std::string email;
  std::string role;
};

struct WorkspaceLocalPathRequest {
  std::string local_path;  // LocalPath; "localPath"
};

struct WorkspaceMemberRoleRequest {
  std::string role;
};

struct WorkspaceSyncRequest {
  std::string workspace_id;  // WorkspaceID; "workspace_id"
  std::string vault_path;    // VaultPath; "vault_path"
  bool dry_run = false;      // DryRun; "dry_run"
};

void DecodeValue(const utils::Json& value, CloudAuthRequest& out);
void DecodeValue(const utils::Json& value, OpenPathRequest& out);
void DecodeValue(const utils::Json& value, VaultPathRequest& out);
void DecodeValue(const utils::Json& value, WorkspaceCreateRequest& out);
void DecodeValue(const utils::Json& value, WorkspaceInviteRequest& out);
void DecodeValue(const utils::Json& value, WorkspaceLocalPathRequest& out);
void DecodeValue(const utils::Json& value, WorkspaceMemberRoleRequest& out);
void DecodeValue(const utils::Json& value, WorkspaceSyncRequest& out);

inline const char* kInvalidPayload = "payload inválido";

// The body as one JSON object (nothing may follow it).
Result<utils::Json> ParseBodyObject(std::string_view body);

// Decodes the body into the record; the error text is "payload inválido".
template <class T>
Result<T> DecodeBody(std::string_view body);

}  // namespace zelvo::studio
