/*
 * Turns a request body into a typed record in two steps. ParseBodyObject first makes sure the text
 * is one JSON object, then DecodeBody picks the DecodeValue overload for the record, which copies
 * the named keys through a FieldReader. The overloads report a wrong type by throwing; DecodeBody
 * catches that, so its callers only handle a Result.
 */
#include "studio/request_records.hpp"

#include "cloud/json_decode.hpp"

namespace zelvo::studio {
namespace {

// FieldReader takes null as an empty record; a request body must be an object.
cloud::FieldReader ObjectReader(const utils::Json& value, const char* record) {
  // ThrowWrongType has to leave by exception here, since the next step would accept null.
  if (!value.is_object()) cloud::ThrowWrongType(record, "objeto", value);
  return cloud::FieldReader(value, record);
}

}  // namespace

void DecodeValue(const utils::Json& value, CloudAuthRequest& out) {
  auto fields = ObjectReader(value, "cloudAuthRequest");
  fields.Text("name", out.name);
  fields.Text("email", out.email);
  fields.Text("password", out.password);
  fields.Text("api_url", out.api_url);
}

void DecodeValue(const utils::Json& value, OpenPathRequest& out) {
  auto fields = ObjectReader(value, "openPathRequest");
  fields.Text("path", out.path);
  fields.Text("base", out.base);
}

void DecodeValue(const utils::Json& value, VaultPathRequest& out) {
  ObjectReader(value, "vaultPathRequest").Text("path", out.path);
}

void DecodeValue(const utils::Json& value, WorkspaceCreateRequest& out) {
  auto fields = ObjectReader(value, "workspaceCreateRequest");
  fields.Text("name", out.name);
  fields.Text("slug", out.slug);
  fields.Text("localPath", out.local_path);
}

void DecodeValue(const utils::Json& value, WorkspaceInviteRequest& out) {
  auto fields = ObjectReader(value, "workspaceInviteRequest");
  fields.Text("email", out.email);
  fields.Text("role", out.role);
}

void DecodeValue(const utils::Json& value, WorkspaceLocalPathRequest& out) {
  ObjectReader(value, "workspaceLocalPathRequest").Text("localPath", out.local_path);
}

void DecodeValue(const utils::Json& value, WorkspaceMemberRoleRequest& out) {
  ObjectReader(value, "workspaceMemberRoleRequest").Text("role", out.role);
}

void DecodeValue(const utils::Json& value, WorkspaceSyncRequest& out) {
  auto fields = ObjectReader(value, "workspaceSyncRequest");
  fields.Text("workspace_id", out.workspace_id);
  fields.Text("vault_path", out.vault_path);
  fields.Boolean("dry_run", out.dry_run);
}

// Broken JSON and valid JSON of another kind, such as `[]` or `null`, give the same error, so
// callers can answer 400 without telling them apart.
Result<utils::Json> ParseBodyObject(std::string_view body) {
  auto parsed = utils::ParseJSON(body);
  if (!parsed || !parsed->is_object()) return Fail(kInvalidPayload);
  return std::move(*parsed);
}

// The template's body is visible only in this source file. Other files link against the
// instantiations at the end, so a new record needs both a DecodeValue overload and a line there.
template <class T>
Result<T> DecodeBody(std::string_view body) {
  utils::Json value = ZELVO_TRY(ParseBodyObject(body));
  T record{};
  try {
    DecodeValue(value, record);
  } catch (const cloud::DecodeError&) {
    // The exception's own detail about the key is dropped; the client sees the fixed text only.
    return Fail(kInvalidPayload);
  } catch (const utils::Json::exception&) {
    return Fail(kInvalidPayload);
  }
  return record;
}

template Result<CloudAuthRequest> DecodeBody(std::string_view);
template Result<OpenPathRequest> DecodeBody(std::string_view);
template Result<VaultPathRequest> DecodeBody(std::string_view);
template Result<WorkspaceCreateRequest> DecodeBody(std::string_view);
template Result<WorkspaceInviteRequest> DecodeBody(std::string_view);
template Result<WorkspaceLocalPathRequest> DecodeBody(std::string_view);
template Result<WorkspaceMemberRoleRequest> DecodeBody(std::string_view);
template Result<WorkspaceSyncRequest> DecodeBody(std::string_view);

}  // namespace zelvo::studio
