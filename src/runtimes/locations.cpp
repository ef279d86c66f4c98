/*
 * Finds each location by asking environment variables first and the home folder last.
 * FolderFromEnvironment has three outcomes: an error, which ZELVO_TRY passes up, no value, or an
 * absolute folder. The home folder is looked up only when no variable gives a folder.
 */
#include "runtimes/locations.hpp"

#include <optional>

#include "edges/home_folder.hpp"
#include "utils/clean_path.hpp"
#include "utils/paths.hpp"

namespace zelvo::runtimes {
namespace {

// The variable's folder made absolute; nothing when it is unset or blank.
Result<std::optional<std::string>> FolderFromEnvironment(const edges::Environment& environment, const char* variable) {
  const std::string value = environment.Trimmed(variable);
  if (value.empty()) return std::nullopt;
  return utils::AbsolutePath(value);
}

Result<std::string> InHome(const edges::Environment& environment, const char* name) {
  std::string home = ZELVO_TRY(edges::HomeFolder(environment));
  return utils::JoinPath(home, name);
}

}  // namespace

Result<std::string> ClaudeDir(const edges::Environment& environment) {
  // The list order is the precedence: with ZELVO_CLAUDE_HOME=/a and CLAUDE_CONFIG_DIR=/b the
  // result is /a. A value that cannot be made absolute ends the search with its error; the next
  // variable is not tried.
  for (const char* variable : {"ZELVO_CLAUDE_HOME", "CLAUDE_CONFIG_DIR"}) {
    if (auto folder = ZELVO_TRY(FolderFromEnvironment(environment, variable))) return *folder;
  }
  return InHome(environment, ".claude");
}

Result<std::string> ClaudeUserConfigFile(const edges::Environment& environment) {
  if (auto folder = ZELVO_TRY(FolderFromEnvironment(environment, "CLAUDE_CONFIG_DIR"))) {
    return utils::JoinPath(*folder, ".claude.json");
  }
  return InHome(environment, ".claude.json");
}

Result<std::string> CodexDir(const edges::Environment& environment) {
  if (auto folder = ZELVO_TRY(FolderFromEnvironment(environment, "CODEX_HOME"))) return *folder;
  return InHome(environment, ".codex");
}

}  // namespace zelvo::runtimes
