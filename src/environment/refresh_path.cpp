#include "environment/refresh_path.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include "environment/search_path.hpp"
#include "utils/paths.hpp"
#include "utils/process_environment.hpp"

namespace zelvo::environment {

void RefreshProcessPath() {
  std::lock_guard guard(utils::ProcessEnvironmentLock());
  const char* current = std::getenv("PATH");
  std::string before = current ? current : "";

  std::optional<std::string> home;
  if (auto found = utils::HomeDir(); found && !found->empty()) home = *found;

  std::string widened = WidenedSearchPath(before, home);
  // Rewriting an unchanged value would only churn the environment that other
  // threads may be reading.
  if (current == nullptr || widened != before) ::setenv("PATH", widened.c_str(), 1);
}

}  // namespace zelvo::environment
