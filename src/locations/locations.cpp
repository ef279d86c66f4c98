/*
 * Finds each runtime's settings folder through one shared rule: an environment variable wins,
 * otherwise a fixed folder under the home is used.
 */
#include "locations/locations.hpp"

#include <cstdlib>

#include "utils/clean_path.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::locations {
namespace {

Result<std::string> FromEnvironmentOrHome(const char* variable, const char* folder_in_home) {
  const char* value = std::getenv(variable);
  if (value != nullptr && !utils::IsBlank(value)) {
    return utils::AbsolutePath(std::string(utils::TrimSpace(value)));
  }
  // The home is asked for only on this fallback, and failing to find it becomes the caller's
  // error.
  std::string home = ZELVO_TRY(utils::HomeDir());
  return utils::JoinPath(home, folder_in_home);
}

}  // namespace

Result<std::string> ClaudeDir() { return FromEnvironmentOrHome("ZELVO_CLAUDE_HOME", ".claude"); }

Result<std::string> CodexDir() { return FromEnvironmentOrHome("CODEX_HOME", ".codex"); }

}  // namespace zelvo::locations
