/*
 * Reads and writes the small JSON file that records which workspace a folder follows and how far
 * it has synchronised. Loading fills in defaults first, decodes the stored fields over them and
 * then repairs blank identifiers; saving builds the object from the same keys, so the decoder and
 * StateJSON must change together.
 */
#include "workspace/workspace_state.hpp"

#include "cloud/json_decode.hpp"
#include "utils/clean_path.hpp"
#include "workspace/json_file.hpp"

namespace zelvo::workspace {
namespace {

void DecodeState(const utils::Json& value, WorkspaceState& state) {
  cloud::FieldReader fields(value, "workspace.json");
  fields.Text("workspaceId", state.workspace_id);
  fields.Text("workspaceName", state.workspace_name);
  fields.Text("lastSyncAt", state.last_sync_at);
  fields.Integer("lastKnownRevision", state.last_known_revision);
  fields.Boolean("dirty", state.dirty);
  fields.Text("lastBootstrapAt", state.last_bootstrap_at);
  fields.Text("lastBootstrapSessionId", state.last_bootstrap_session_id);
}

}  // namespace

utils::OrderedJson StateJSON(const WorkspaceState& state) {
  utils::OrderedJson json = utils::OrderedJson::object();
  json["workspaceId"] = state.workspace_id;
  json["workspaceName"] = state.workspace_name;
  json["lastSyncAt"] = state.last_sync_at;
  json["lastKnownRevision"] = state.last_known_revision;
  json["dirty"] = state.dirty;
  if (!state.last_bootstrap_at.empty()) json["lastBootstrapAt"] = state.last_bootstrap_at;
  if (!state.last_bootstrap_session_id.empty()) json["lastBootstrapSessionId"] = state.last_bootstrap_session_id;
  return json;
}

Result<WorkspaceState> LoadWorkspaceState(const std::string& root, const std::string& workspace_id) {
  WorkspaceState state;
  state.workspace_id = workspace_id;
  state.workspace_name = workspace_id;
  const std::string path = utils::JoinPath(root, kStateFile);
  auto content = ZELVO_TRY(ReadOptionalFile(path));
  // A folder never bound keeps revision 0, so its first synchronisation pulls from the beginning.
  if (!content) return state;

  auto json = utils::ParseJSON(*content);
  if (!json) return Fail(Errorf("estado do Workspace inválido em {}: {}", path, json.error().message()));
  // The field reader reports a bad value by throwing; it is turned into a failed Result here, so
  // callers handle it like the parse error above.
  try {
    DecodeState(*json, state);
  } catch (const cloud::DecodeError& error) {
    return Fail(Errorf("estado do Workspace inválido em {}: {}", path, error.what()));
  }
  // With "" stored and "w1" asked for, the state becomes "w1", so BoundElsewhere answers false and
  // the stored revision stays in use.
  if (state.workspace_id.empty()) state.workspace_id = workspace_id;
  if (state.workspace_name.empty()) state.workspace_name = workspace_id;
  return state;
}

Result<void> SaveWorkspaceState(const std::string& root, const WorkspaceState& state) {
  return WriteJSONFile(root, kStateFile, StateJSON(state));
}

}  // namespace zelvo::workspace
