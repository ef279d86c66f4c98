#include "runtimes/locations.hpp"

#include <cstdlib>
#include <optional>

#include "utils/clean_path.hpp"
#include "utils/paths.hpp"
#include "utils/process_environment.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::runtimes {
namespace {

// The variable's folder made absolute; nothing when it is unset or blank.
Result<std::optional<std::string>> FolderFromEnvironment(const char* variable) {
  const std::string value = utils::TrimmedEnvironment(variable);
  if (value.empty()) return std::nullopt;
  return utils::AbsolutePath(value);
}

Result<std::string> InHome(const char* name) {
  std::string home = ZELVO_TRY(utils::HomeDir());
  return utils::JoinPath(home, name);
}

}  // namespace

Result<std::string> ClaudeDir() {
  for (const char* variable : {"ZELVO_CLAUDE_HOME", "CLAUDE_CONFIG_DIR"}) {
    if (auto folder = ZELVO_TRY(FolderFromEnvironment(variable))) return *folder;
  }
  return InHome(".claude");
}

Result<std::string> ClaudeUserConfigFile() {
  if (auto folder = ZELVO_TRY(FolderFromEnvironment("CLAUDE_CONFIG_DIR"))) {
    return utils::JoinPath(*folder, ".claude.json");
  }
  return InHome(".claude.json");
}

Result<std::string> CodexDir() {
  if (auto folder = ZELVO_TRY(FolderFromEnvironment("CODEX_HOME"))) return *folder;
  return InHome(".codex");
}

}  // namespace zelvo::runtimes
