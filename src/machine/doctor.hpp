// Health checks over a prepared project. Running them never fails: every
// probe becomes one row, and a probe that cannot be made is a missing row.
#pragma once

#include <string>
#include <vector>

#include "config/setup.hpp"
#include "edges/environment.hpp"
#include "edges/process_runner.hpp"
#include "utils/context.hpp"

namespace zelvo::machine {

// The three statuses a row can have.
inline const std::string kOK = "OK";
inline const std::string kMissing = "MISSING";
inline const std::string kSkip = "SKIP";

struct Check {
  std::string name;
  std::string status;
  std::string detail;
  bool non_blocking = false;  // NonBlocking; a missing result does not count as a failure
  std::string fix;            // for a missing row: the one command or step that mends it

  bool operator==(const Check&) const = default;
};

struct DoctorOptions {
  // Also ask npm whether each wanted MCP server's package is installed (a
  // server whose package is not there fails when a runtime starts it
  // without a network).
  bool mcp_packages = false;
};

// The rows in their fixed order. Package managers absent from a system that
// has another one are "SKIP": they are not what this system lacks.
// Programs are looked up and asked their version through `programs`; the
// runtimes' folders and the home are where the command's environment puts them.
std::vector<Check> Doctor(const ContextPtr& context, const edges::ProcessRunner& programs,
                          const edges::Environment& environment, const std::string& project_dir,
                          const config::Setup& setup, DoctorOptions options = {});

// True when a blocking row is missing.
bool HasFailure(const std::vector<Check>& checks);

// `command arguments...`: missing when not found or failing (the detail is
// the run's error), OK with the trimmed output (the version) otherwise.
Check CommandCheck(const ContextPtr& context, const edges::ProcessRunner& programs, const std::string& label,
                   const std::string& command, const std::vector<std::string>& arguments);

}  // namespace zelvo::machine
