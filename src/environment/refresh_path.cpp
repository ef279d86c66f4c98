#include "environment/refresh_path.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include "environment/search_path.hpp"
#include "utils/paths.hpp"
#include "utils/process_environment.hpp"

namespace zelvo::environment {
namespace {

std::optional<std::string> PathUnderLock() {
  const char* value = std::getenv("PATH");
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

// The one place that still reads and rewrites the process's own environment,
// on purpose: a program installed a moment ago (node, npm, the runtimes) must
// be found by the very next lookup and by the children started after it, and
// those look in the process's PATH. The home it widens with is the process's
// too, for the same reason.
void RefreshProcessPath() {
  // The home folder and the widened path are found before the lock: both
  // read the environment, which takes the lock too.
  std::optional<std::string> home;
  if (auto found = utils::HomeDir(); found && !found->empty()) home = *found;

  while (true) {
    const std::optional<std::string> read = utils::GetEnvironment("PATH");
    const std::string before = read.value_or("");
    const std::string widened = WidenedSearchPath(before, home);
    std::lock_guard guard(utils::ProcessEnvironmentLock());
    // Another thread changed $PATH meanwhile: widen its value instead.
    if (PathUnderLock() != read) continue;
    // Rewriting an unchanged value would only churn the environment that
    // other threads may be reading.
    if (!read || widened != before) ::setenv("PATH", widened.c_str(), 1);
    return;
  }
}

}  // namespace zelvo::environment
