/*
 * Finds out whether MCP servers are already registered by searching the text of the known
 * configuration files. ConfigSourcePaths lists the candidates from the project, the home folder
 * and the environment, without checking that they exist; the two search functions read them in
 * that order and stop once they have their answer. The files are not parsed, so a package name
 * counts wherever it stands, even in a comment or in a file with broken syntax.
 */
#include <set>

#include "edges/home_folder.hpp"
#include "mcp/mcp.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::mcp {
namespace {

class PathList {
 public:
  void Add(const std::string& folder, std::string_view file) {
    // Folders taken from unset variables arrive blank. Joined with a file name they could point
    // into the current folder.
    if (utils::IsBlank(folder)) return;
    std::string path = utils::JoinPath(folder, file);
    // Keeps the first mention of a path. With CLAUDE_CONFIG_DIR at /home/dev/.claude,
    // settings.json was already listed through the home folder and is dropped, while
    // /home/dev/.claude/.claude.json is new and is added.
    if (seen_.insert(path).second) paths_.push_back(std::move(path));
  }
  std::vector<std::string> Take() { return std::move(paths_); }

 private:
  std::set<std::string> seen_;
  std::vector<std::string> paths_;
};

// Far above any real configuration; what is larger is not read at all.
constexpr std::size_t kMaxConfigBytes = 8 << 20;

}  // namespace

std::vector<std::string> ConfigSourcePaths(const edges::Environment& environment, const std::string& project_dir) {
  PathList list;
  std::vector<std::string> roots = {project_dir};
  // Without a known home the search goes on with the project and the variables.
  if (auto home = edges::HomeFolder(environment)) roots.push_back(*home);
  for (const std::string& root : roots) {
    for (std::string_view file : {".mcp.json", ".claude.json", ".claude/settings.json", ".claude/mcp.json",
                                  ".claude/config.json", ".codex/config.toml"}) {
      list.Add(root, file);
    }
  }
  const std::string claude_home = environment.Trimmed("ZELVO_CLAUDE_HOME");
  for (std::string_view file : {"settings.json", "mcp.json", "config.json"}) list.Add(claude_home, file);
  // Claude Code's own folder, when moved, holds its .claude.json as well.
  const std::string claude_config = environment.Trimmed("CLAUDE_CONFIG_DIR");
  for (std::string_view file : {".claude.json", "settings.json", "mcp.json", "config.json"}) {
    list.Add(claude_config, file);
  }
  list.Add(environment.Trimmed("CODEX_HOME"), "config.toml");
  const std::string appdata = environment.Trimmed("APPDATA");
  for (std::string_view file : {"Claude/settings.json", "Claude/mcp.json"}) list.Add(appdata, file);
  return list.Take();
}

bool ConfigContains(const edges::Environment& environment, const std::string& project_dir, std::string_view needle) {
  for (const std::string& path : ConfigSourcePaths(environment, project_dir)) {
    // A file that is missing or above the size limit gives no text and counts as not containing
    // the needle.
    auto text = utils::ReadRegularFile(path, kMaxConfigBytes);
    if (text && text->find(needle) != std::string::npos) return true;
  }
  return false;
}

RegisteredServers FindRegisteredServers(const edges::Environment& environment, const std::string& project_dir) {
  RegisteredServers found;
  for (const std::string& path : ConfigSourcePaths(environment, project_dir)) {
    // Checked before each read, so no further file is opened once both servers are known.
    if (found.filesystem && found.memory) break;
    auto text = utils::ReadRegularFile(path, kMaxConfigBytes);
    if (!text) continue;
    // An earlier hit is kept, so the two may come from different files: filesystem from the
    // project's .mcp.json and memory from .codex/config.toml in the home folder give true for
    // both.
    found.filesystem = found.filesystem || text->find(kFilesystemPackage) != std::string::npos;
    found.memory = found.memory || text->find(kMemoryPackage) != std::string::npos;
  }
  return found;
}

}  // namespace zelvo::mcp
