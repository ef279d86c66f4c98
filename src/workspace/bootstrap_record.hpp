// The record of one bootstrap that wrote into a workspace folder:
// <folder>/.zelvo/bootstraps/session-<id>.json.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "utils/error.hpp"
#include "utils/json.hpp"
#include "utils/time_format.hpp"

namespace zelvo::workspace {

struct BootstrapRecordFile {
  std::string path;    // "path"
  std::string status;  // "status"
};

// Members in the file's key order; the JSON keys are the member names.
struct BootstrapRecord {
  std::string id;              // bootstrap session identifier
  std::string project_name;
  std::string project_path;  // the analysed codebase
  std::string runtime;       // as recorded in the bootstrap session
  std::string workspace_id;
  std::string workspace_name;
  std::string target_path;    // the folder written into
  std::string readme_path;    // left out when empty
  std::string snapshot_path;  // left out when empty
  std::string timeline_path;  // left out when empty
  std::string elapsed;        // display form of the run's duration; left out when empty
  long long created_files = 0;
  long long updated_files = 0;
  std::vector<BootstrapRecordFile> files;  // in the session's file order
  bool allow_dangerous_read_only = false;
  std::string started_at;
  std::string updated_at;
};

utils::OrderedJson RecordJSON(const BootstrapRecord& record);

// Marks the folder as holding unsent work from this bootstrap (state file)
// and writes the record. A blank id becomes `now` in UTC as
// 20060102-150405, a blank updated_at `now` (RFC 3339, UTC), a blank
// target_path the expanded root. A record with the same id replaces the
// earlier file. When the state was saved but the record could not be
// written, the state change stays.
Result<void> RecordBootstrap(std::string_view root, BootstrapRecord record, utils::TimePoint now);

}  // namespace zelvo::workspace
