// The JSON bodies the bridge accepts. Keys a record does not name are
// ignored, missing keys (or null) take empty values; a body that is not a
// JSON object, or a key of the wrong type, is "payload inválido".
#pragma once

#include <string>
#include <string_view>

#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::studio {

struct cloudAuthRequest {
  std::string Name;
  std::string Email;
  std::string Password;
  std::string APIURL;  // "api_url"
};

struct openPathRequest {
  std::string Path;
  std::string Base;
};

struct vaultPathRequest {
  std::string Path;
};

struct workspaceCreateRequest {
  std::string Name;
  std::string Slug;
  std::string LocalPath;  // "localPath"
};

struct workspaceInviteRequest {
  std::string Email;
  std::string Role;
};

struct workspaceLocalPathRequest {
  std::string LocalPath;  // "localPath"
};

struct workspaceMemberRoleRequest {
  std::string Role;
};

struct workspaceSyncRequest {
  std::string WorkspaceID;  // "workspace_id"
  std::string VaultPath;    // "vault_path"
  bool DryRun = false;      // "dry_run"
};

void DecodeValue(const utils::Json& value, cloudAuthRequest& out);
void DecodeValue(const utils::Json& value, openPathRequest& out);
void DecodeValue(const utils::Json& value, vaultPathRequest& out);
void DecodeValue(const utils::Json& value, workspaceCreateRequest& out);
void DecodeValue(const utils::Json& value, workspaceInviteRequest& out);
void DecodeValue(const utils::Json& value, workspaceLocalPathRequest& out);
void DecodeValue(const utils::Json& value, workspaceMemberRoleRequest& out);
void DecodeValue(const utils::Json& value, workspaceSyncRequest& out);

inline const char* kInvalidPayload = "payload inválido";

// The body as one JSON object (nothing may follow it).
Result<utils::Json> ParseBodyObject(std::string_view body);

// Decodes the body into the record; the error text is "payload inválido".
template <class T>
Result<T> DecodeBody(std::string_view body);

}  // namespace zelvo::studio
