// Health checks over a prepared project. Running them never fails: every
// probe becomes one row, and a probe that cannot be made is a missing row.
#pragma once

#include <string>
#include <vector>

#include "config/setup.hpp"
#include "utils/context.hpp"

namespace zelvo::doctor {

// The three statuses a row can have.
inline const std::string kOK = "OK";
inline const std::string kMissing = "MISSING";
inline const std::string kSkip = "SKIP";

struct Check {
  std::string Name;
  std::string Status;
  std::string Detail;
  bool NonBlocking = false;  // a missing result does not count as a failure

  bool operator==(const Check&) const = default;
};

// The rows in their fixed order.
std::vector<Check> Run(const ContextPtr& context, const std::string& project_dir, const config::Setup& setup);

// True when a blocking row is missing.
bool HasFailure(const std::vector<Check>& checks);

// `command arguments...`: missing when not found or failing (the detail is
// the run's error), OK with the trimmed output (the version) otherwise.
Check commandCheck(const ContextPtr& context, const std::string& label, const std::string& command,
                   const std::vector<std::string>& arguments);

}  // namespace zelvo::doctor
