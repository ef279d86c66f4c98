#include "studio/request_records.hpp"

#include "cloud/json_decode.hpp"

namespace zelvo::studio {
namespace {

// FieldReader takes null as an empty record; a request body must be an object.
cloud::FieldReader ObjectReader(const utils::Json& value, const char* record) {
  if (!value.is_object()) cloud::ThrowWrongType(record, "objeto", value);
  return cloud::FieldReader(value, record);
}

}  // namespace

void DecodeValue(const utils::Json& value, cloudAuthRequest& out) {
  auto fields = ObjectReader(value, "cloudAuthRequest");
  fields.Text("name", out.Name);
  fields.Text("email", out.Email);
  fields.Text("password", out.Password);
  fields.Text("api_url", out.APIURL);
}

void DecodeValue(const utils::Json& value, openPathRequest& out) {
  auto fields = ObjectReader(value, "openPathRequest");
  fields.Text("path", out.Path);
  fields.Text("base", out.Base);
}

void DecodeValue(const utils::Json& value, vaultPathRequest& out) {
  ObjectReader(value, "vaultPathRequest").Text("path", out.Path);
}

void DecodeValue(const utils::Json& value, workspaceCreateRequest& out) {
  auto fields = ObjectReader(value, "workspaceCreateRequest");
  fields.Text("name", out.Name);
  fields.Text("slug", out.Slug);
  fields.Text("localPath", out.LocalPath);
}

void DecodeValue(const utils::Json& value, workspaceInviteRequest& out) {
  auto fields = ObjectReader(value, "workspaceInviteRequest");
  fields.Text("email", out.Email);
  fields.Text("role", out.Role);
}

void DecodeValue(const utils::Json& value, workspaceLocalPathRequest& out) {
  ObjectReader(value, "workspaceLocalPathRequest").Text("localPath", out.LocalPath);
}

void DecodeValue(const utils::Json& value, workspaceMemberRoleRequest& out) {
  ObjectReader(value, "workspaceMemberRoleRequest").Text("role", out.Role);
}

void DecodeValue(const utils::Json& value, workspaceSyncRequest& out) {
  auto fields = ObjectReader(value, "workspaceSyncRequest");
  fields.Text("workspace_id", out.WorkspaceID);
  fields.Text("vault_path", out.VaultPath);
  fields.Boolean("dry_run", out.DryRun);
}

Result<utils::Json> ParseBodyObject(std::string_view body) {
  auto parsed = utils::ParseJSON(body);
  if (!parsed || !parsed->is_object()) return Fail(kInvalidPayload);
  return std::move(*parsed);
}

template <class T>
Result<T> DecodeBody(std::string_view body) {
  utils::Json value = ZELVO_TRY(ParseBodyObject(body));
  T record{};
  try {
    DecodeValue(value, record);
  } catch (const cloud::DecodeError&) {
    return Fail(kInvalidPayload);
  } catch (const utils::Json::exception&) {
    return Fail(kInvalidPayload);
  }
  return record;
}

template Result<cloudAuthRequest> DecodeBody(std::string_view);
template Result<openPathRequest> DecodeBody(std::string_view);
template Result<vaultPathRequest> DecodeBody(std::string_view);
template Result<workspaceCreateRequest> DecodeBody(std::string_view);
template Result<workspaceInviteRequest> DecodeBody(std::string_view);
template Result<workspaceLocalPathRequest> DecodeBody(std::string_view);
template Result<workspaceMemberRoleRequest> DecodeBody(std::string_view);
template Result<workspaceSyncRequest> DecodeBody(std::string_view);

}  // namespace zelvo::studio
