/*
 * Turns a run's session into JSON and back, and keeps the records as one file per run below the
 * project folder. A run first goes through SaveNewBootstrapSession, which settles the id that
 * names the file; later saves rebuild the same name from that id and replace the file. Reading
 * goes the other way: the listing decodes each record, fills in missing counts and sorts by
 * BootstrapSessionTime, and the lookup by project relies on that order. Decoding is strict about a
 * field's type but lenient about its absence, so a record that lacks a field still loads.
 */
#include "bootstrap/session.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"

namespace zelvo::bootstrap {
namespace {

// Far above any record a run writes (its file list is bounded by what the
// runtime answered).
constexpr std::size_t kMaxSessionBytes = 16 << 20;

std::string SessionFolder(const std::string& project_dir) {
  return utils::JoinPath(utils::JoinPath(project_dir, ".zelvo"), "bootstrap");
}

// An omitted key loses nothing: Read leaves the field alone when the key is absent, so the empty
// string comes back as the default.
void Optional(utils::OrderedJson& json, const char* key, const std::string& value) {
  if (!value.empty()) json[key] = value;
}

// A whole number within T's range, or nothing. The library would cast any
// number to T, and casting a decimal out of T's range is undefined.
template <class T>
std::optional<T> WholeNumber(const utils::Json& value) {
  // Unsigned is tested first because the library also counts unsigned numbers as integers, and one
  // above the int64_t maximum must not be fetched as signed. With T = int, 3000000000 is fetched
  // whole, fails in_range and yields nothing instead of wrapping.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (std::in_range<T>(number)) return static_cast<T>(number);
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (std::in_range<T>(number)) return static_cast<T>(number);
  }
  // Decimals end here even when their value is whole, such as 2.0, and so do strings and other
  // non-numbers.
  return std::nullopt;
}

// Absent and null both count as success and leave `out` untouched, so the default in
// BootstrapSession stands. A value of the wrong type is an error that names the key.
template <class T>
Result<void> Read(const utils::Json& json, const char* key, T& out) {
  auto found = json.find(key);
  if (found == json.end() || found->is_null()) return {};
  // bool is an integral type too, but JSON true is not a number and WholeNumber would reject it,
  // so it takes the library's conversion below.
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    const auto number = WholeNumber<T>(*found);
    if (!number) return Fail(Errorf("sessão de Bootstrap inválida: campo {}", key));
    out = *number;
    return {};
  }
  // The library reports a type mismatch by throwing; it is turned into a Result here so that one
  // bad field cannot unwind through the listing.
  try {
    out = found->get<T>();
  } catch (const std::exception&) {
    return Fail(Errorf("sessão de Bootstrap inválida: campo {}", key));
  }
  return {};
}

}  // namespace

void to_json(utils::OrderedJson& json, const BootstrapSession& s) {
  json = utils::OrderedJson::object();
  json["id"] = s.id;
  json["project_name"] = s.project_name;
  json["project_path"] = s.project_path;
  json["runtime"] = s.runtime;
  json["destination"] = s.destination;
  Optional(json, "workspace_id", s.workspace_id);
  Optional(json, "workspace_name", s.workspace_name);
  Optional(json, "workspace_path", s.workspace_path);
  Optional(json, "target_path", s.target_path);
  if (s.workspace_dirty) json["workspace_dirty"] = true;
  json["items"] = s.items;
  json["allow_dangerous_read_only"] = s.allow_dangerous_read_only;
  if (!s.cloud_agents.empty()) json["cloud_agents"] = s.cloud_agents;
  Optional(json, "vault_path", s.vault_path);
  json["current_phase"] = s.current_phase;
  // A default-constructed OrderedJson is null, whereas an empty vector would be written as [].
  // Read accepts the null and leaves the vector empty.
  json["completed_phases"] = s.completed_phase.empty() ? utils::OrderedJson() : utils::OrderedJson(s.completed_phase);
  // Set to an array up front, so that a session without files writes [] and not null.
  json["files"] = utils::OrderedJson::array();
  for (const auto& item : s.files) json["files"].push_back(item);
  Optional(json, "readme_path", s.readme_path);
  Optional(json, "snapshot_path", s.snapshot_path);
  Optional(json, "timeline_path", s.timeline_path);
  Optional(json, "elapsed", s.elapsed);
  json["created_files"] = s.created_files;
  json["updated_files"] = s.updated_files;
  json["started_at"] = s.started_at;
  json["updated_at"] = s.updated_at;
}

Result<BootstrapSession> DecodeBootstrapSession(const utils::Json& json) {
  if (!json.is_object()) return Fail("sessão de Bootstrap inválida");
  BootstrapSession s;
  ZELVO_TRY(Read(json, "id", s.id));
  ZELVO_TRY(Read(json, "project_name", s.project_name));
  ZELVO_TRY(Read(json, "project_path", s.project_path));
  ZELVO_TRY(Read(json, "runtime", s.runtime));
  ZELVO_TRY(Read(json, "destination", s.destination));
  ZELVO_TRY(Read(json, "workspace_id", s.workspace_id));
  ZELVO_TRY(Read(json, "workspace_name", s.workspace_name));
  ZELVO_TRY(Read(json, "workspace_path", s.workspace_path));
  ZELVO_TRY(Read(json, "target_path", s.target_path));
  ZELVO_TRY(Read(json, "workspace_dirty", s.workspace_dirty));
  ZELVO_TRY(Read(json, "items", s.items));
  ZELVO_TRY(Read(json, "allow_dangerous_read_only", s.allow_dangerous_read_only));
  ZELVO_TRY(Read(json, "cloud_agents", s.cloud_agents));
  ZELVO_TRY(Read(json, "vault_path", s.vault_path));
  ZELVO_TRY(Read(json, "current_phase", s.current_phase));
  ZELVO_TRY(Read(json, "completed_phases", s.completed_phase));
  // Each element goes through its own decoder, so this field does not use Read. Absent or null
  // means no files, any other non-array is an error, and one bad element fails the whole record.
  if (auto files = json.find("files"); files != json.end() && files->is_array()) {
    for (const auto& value : *files) s.files.push_back(ZELVO_TRY(DecodeBootstrapFileItem(value)));
  } else if (files != json.end() && !files->is_null()) {
    return Fail("sessão de Bootstrap inválida: campo files");
  }
  ZELVO_TRY(Read(json, "readme_path", s.readme_path));
  ZELVO_TRY(Read(json, "snapshot_path", s.snapshot_path));
  ZELVO_TRY(Read(json, "timeline_path", s.timeline_path));
  ZELVO_TRY(Read(json, "elapsed", s.elapsed));
  ZELVO_TRY(Read(json, "created_files", s.created_files));
  ZELVO_TRY(Read(json, "updated_files", s.updated_files));
  ZELVO_TRY(Read(json, "started_at", s.started_at));
  ZELVO_TRY(Read(json, "updated_at", s.updated_at));
  return s;
}

// The exclusive create is what claims an id: a taken name gives false and the next suffix is
// tried, while any other failure ends the attempt. If session-20060102-150405.json exists, the
// record goes to session-20060102-150405-2.json.
Result<void> SaveNewBootstrapSession(const std::string& project_dir, BootstrapSession& session, utils::TimePoint now) {
  const std::string folder = SessionFolder(project_dir);
  ZELVO_TRY(utils::EnsureDir(folder));
  constexpr int kMaxSameSecond = 1000;
  const std::string base = session.id;
  for (int n = 1; n <= kMaxSameSecond; ++n) {
    BootstrapSession copy = session;
    // Built from `base` each time, so suffixes replace one another ("-2", then "-3") and never
    // pile up. The id is also stored inside the record, so it must be set before the text is made.
    copy.id = n == 1 ? base : base + "-" + std::to_string(n);
    copy.updated_at = utils::FormatRFC3339(now);
    const bool created = ZELVO_TRY(utils::CreateFileExclusive(folder + "/session-" + copy.id + ".json",
                                                              utils::DumpJSONFile(utils::OrderedJson(copy)), 0644));
    if (created) {
      // Changed only once the file exists, so a failed call leaves the caller's id as it was.
      // Later saves depend on this id to reach the same file.
      session.id = copy.id;
      return {};
    }
  }
  return Fail(Errorf("sessões de Bootstrap demais em {} no mesmo segundo", folder));
}

// The id must already be the one SaveNewBootstrapSession settled on, since a record under that
// name is replaced. Only the copy is stamped; the caller's updated_at does not change.
Result<void> SaveBootstrapSession(const std::string& project_dir, const BootstrapSession& session,
                                  utils::TimePoint now) {
  const std::string folder = SessionFolder(project_dir);
  ZELVO_TRY(utils::EnsureDir(folder));
  BootstrapSession copy = session;
  copy.updated_at = utils::FormatRFC3339(now);
  // Written whole through a rename: the studio may list sessions while the
  // run rewrites its file.
  return utils::WriteFileAtomic(folder + "/session-" + copy.id + ".json", utils::DumpJSONFile(utils::OrderedJson(copy)),
                                0644);
}

Result<std::vector<BootstrapSession>> ListBootstrapSessions(const std::string& project_dir) {
  const std::string folder = SessionFolder(project_dir);
  std::vector<BootstrapSession> sessions;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  // No folder simply means no run has been saved yet; any other failure to open it is reported.
  if (error == std::errc::no_such_file_or_directory) return sessions;
  if (error) return Fail(Errorf("open {}: {}", folder, error.message()));
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory(error) || !name.starts_with("session-") || !name.ends_with(".json")) continue;
    // A record is a small file zelvo wrote: anything else under its name
    // (a FIFO, a link to a device, a huge file) is passed over.
    auto text = utils::ReadRegularFile(entry.path().string(), kMaxSessionBytes);
    if (!text) continue;
    auto parsed = utils::ParseJSON(*text);
    if (!parsed) continue;
    auto session = DecodeBootstrapSession(*parsed);
    if (!session || session->id.empty()) continue;
    // Both counts at zero may mean that the record lacks them, so they are derived from the file
    // statuses. When nothing was created or updated, the recount gives zero again.
    if (session->created_files == 0 && session->updated_files == 0) {
      std::tie(session->created_files, session->updated_files) = CountBootstrapFiles(session->files);
    }
    sessions.push_back(std::move(*session));
  }
  // Directory order is unspecified, so the sort alone makes the list newest first. Records with
  // equal times keep the order in which they were read.
  std::stable_sort(sessions.begin(), sessions.end(), [](const auto& a, const auto& b) {
    return BootstrapSessionTime(a) > BootstrapSessionTime(b);
  });
  return sessions;
}

// `project_dir` is where the records lie, `project_path` the project a run covered. The first
// match is the newest because the list is already sorted. A listing that fails also gives nothing,
// so callers cannot tell it from having no record.
std::optional<BootstrapSession> LastBootstrapSessionFor(const std::string& project_dir,
                                                        const std::string& project_path) {
  auto sessions = ListBootstrapSessions(project_dir);
  if (!sessions) return std::nullopt;
  const std::string wanted = utils::CleanPath(project_path);
  for (auto& session : *sessions) {
    if (!session.project_path.empty() && utils::CleanPath(session.project_path) == wanted) return std::move(session);
  }
  return std::nullopt;
}

utils::TimePoint BootstrapSessionTime(const BootstrapSession& session) {
  if (auto time = utils::ParseRFC3339(session.updated_at)) return *time;
  if (auto time = utils::ParseRFC3339(session.started_at)) return *time;
  // Puts records without a readable time at the end of a newest-first list instead of dropping
  // them.
  return utils::TimePoint::min();
}

// Works on its own copy of the list, so the caller must keep the returned one. A replaced item
// holds its position.
std::vector<BootstrapFileItem> UpsertBootstrapFile(std::vector<BootstrapFileItem> files, BootstrapFileItem item) {
  auto same = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.path == item.path; });
  if (same != files.end()) {
    *same = std::move(item);
  } else {
    files.push_back(std::move(item));
  }
  return files;
}

// Other statuses, such as "unchanged" or "error", count towards neither number: created, updated,
// error gives (1, 1).
std::pair<int, int> CountBootstrapFiles(const std::vector<BootstrapFileItem>& files) {
  int created = 0;
  int updated = 0;
  for (const auto& item : files) {
    if (item.status == "created") ++created;
    if (item.status == "updated") ++updated;
  }
  return {created, updated};
}

}  // namespace zelvo::bootstrap
