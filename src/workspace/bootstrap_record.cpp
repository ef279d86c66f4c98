/*
 * Stores the outcome of a bootstrap in two places: a summary in the folder's workspace state and
 * the full record in a session file of its own. RecordBootstrap fills the blank fields first,
 * because both places use them, then updates the state and finally writes what RecordJSON builds.
 * A folder bound to another workspace is reset on the way, as in Bind.
 */
#include "workspace/bootstrap_record.hpp"

#include <ctime>

#include <fmt/format.h>

#include "utils/time_format.hpp"
#include "utils/trim_space.hpp"
#include "workspace/files_manifest.hpp"
#include "workspace/folder.hpp"
#include "workspace/json_file.hpp"
#include "workspace/rebind.hpp"
#include "workspace/safe_name.hpp"
#include "workspace/workspace_state.hpp"

namespace zelvo::workspace {
namespace {

// Same layout as FormatSessionID but in UTC, so the identifier does not depend on the machine's
// time zone.
std::string UTCSessionID(utils::TimePoint now) {
  std::time_t seconds = utils::Clock::to_time_t(now);
  std::tm fields{};
  gmtime_r(&seconds, &fields);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                     fields.tm_hour, fields.tm_min, fields.tm_sec);
}

// Leaves the key out when the value is empty, so readers must expect it to be absent rather than
// "".
void Optional(utils::OrderedJson& json, const char* key, const std::string& value) {
  if (!value.empty()) json[key] = value;
}

}  // namespace

// The ordered JSON type keeps insertion order, so the order of these assignments is the key order
// in the file.
utils::OrderedJson RecordJSON(const BootstrapRecord& record) {
  utils::OrderedJson json = utils::OrderedJson::object();
  json["id"] = record.id;
  json["project_name"] = record.project_name;
  json["project_path"] = record.project_path;
  json["runtime"] = record.runtime;
  json["workspace_id"] = record.workspace_id;
  json["workspace_name"] = record.workspace_name;
  json["target_path"] = record.target_path;
  Optional(json, "readme_path", record.readme_path);
  Optional(json, "snapshot_path", record.snapshot_path);
  Optional(json, "timeline_path", record.timeline_path);
  Optional(json, "elapsed", record.elapsed);
  json["created_files"] = record.created_files;
  json["updated_files"] = record.updated_files;
  // Starting from an explicit array makes a record without files give [] instead of null.
  utils::OrderedJson files = utils::OrderedJson::array();
  for (const auto& file : record.files) files.push_back(utils::OrderedJson{{"path", file.path}, {"status", file.status}});
  json["files"] = std::move(files);
  json["allow_dangerous_read_only"] = record.allow_dangerous_read_only;
  json["started_at"] = record.started_at;
  json["updated_at"] = record.updated_at;
  return json;
}

// The record is taken by value: the defaults filled in below go into the stored data and do not
// reach the caller's copy.
Result<void> RecordBootstrap(std::string_view root, BootstrapRecord record, utils::TimePoint now) {
  const std::string folder = ZELVO_TRY(WorkspaceFolder(std::string(root)));
  const std::string id(utils::TrimSpace(record.workspace_id));
  if (id.empty()) return Fail("workspace obrigatório para registrar Bootstrap");

  // The defaults come before the state is touched, since the state copies the identifier and the
  // update time from the record.
  if (utils::IsBlank(record.id)) record.id = UTCSessionID(now);
  if (utils::IsBlank(record.updated_at)) record.updated_at = utils::FormatRFC3339UTC(now);
  if (utils::IsBlank(record.target_path)) record.target_path = folder;

  WorkspaceState state = ZELVO_TRY(LoadWorkspaceState(folder, id));
  if (BoundElsewhere(state, id)) {
    // The old workspace's manifest goes first; if this fails, the stored state has not been
    // changed.
    ZELVO_TRY(SaveFilesManifest(folder, FilesManifest{}));
    StartOver(state, id);
  }
  const std::string name(utils::TrimSpace(record.workspace_name));
  if (!name.empty()) state.workspace_name = name;
  // Set on every recorded bootstrap, even one that lists no files.
  state.dirty = true;
  state.last_bootstrap_at = record.updated_at;
  state.last_bootstrap_session_id = record.id;
  ZELVO_TRY(SaveWorkspaceState(folder, state));

  // The identifier may come from the caller, so it passes through SafeName before it becomes part
  // of a file name; the record inside keeps it unaltered.
  return WriteJSONFile(folder, ".zelvo/bootstraps/session-" + SafeName(record.id) + ".json", RecordJSON(record));
}

}  // namespace zelvo::workspace
