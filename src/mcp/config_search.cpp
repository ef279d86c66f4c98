#include <cstdlib>
#include <set>

#include "mcp/mcp.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::mcp {
namespace {

// The variable's value, trimmed; empty when unset or blank.
std::string EnvFolder(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(utils::TrimSpace(value)) : std::string();
}

class PathList {
 public:
  void Add(const std::string& folder, std::string_view file) {
    if (utils::IsBlank(folder)) return;
    std::string path = utils::JoinPath(folder, file);
    if (seen_.insert(path).second) paths_.push_back(std::move(path));
  }
  std::vector<std::string> Take() { return std::move(paths_); }

 private:
  std::set<std::string> seen_;
  std::vector<std::string> paths_;
};

}  // namespace

std::vector<std::string> configSourcePaths(const std::string& project_dir) {
  PathList list;
  std::vector<std::string> roots = {project_dir};
  if (auto home = utils::HomeDir()) roots.push_back(*home);
  for (const std::string& root : roots) {
    for (std::string_view file : {".mcp.json", ".claude.json", ".claude/settings.json", ".claude/mcp.json",
                                  ".claude/config.json", ".codex/config.toml"}) {
      list.Add(root, file);
    }
  }
  const std::string claude_home = EnvFolder("ZELVO_CLAUDE_HOME");
  for (std::string_view file : {"settings.json", "mcp.json", "config.json"}) list.Add(claude_home, file);
  // Claude Code's own folder, when moved, holds its .claude.json as well.
  const std::string claude_config = EnvFolder("CLAUDE_CONFIG_DIR");
  for (std::string_view file : {".claude.json", "settings.json", "mcp.json", "config.json"}) {
    list.Add(claude_config, file);
  }
  list.Add(EnvFolder("CODEX_HOME"), "config.toml");
  const std::string appdata = EnvFolder("APPDATA");
  for (std::string_view file : {"Claude/settings.json", "Claude/mcp.json"}) list.Add(appdata, file);
  return list.Take();
}

bool configContains(const std::string& project_dir, std::string_view needle) {
  for (const std::string& path : configSourcePaths(project_dir)) {
    auto text = utils::ReadFileText(path);
    if (text && text->find(needle) != std::string::npos) return true;
  }
  return false;
}

bool HasFilesystem(const std::string& project_dir) {
  return configContains(project_dir, "@modelcontextprotocol/server-filesystem");
}

bool HasMemory(const std::string& project_dir) {
  return configContains(project_dir, "@modelcontextprotocol/server-memory");
}

}  // namespace zelvo::mcp
