// Claude Code's own user configuration (.claude.json, see
// runtimes::ClaudeUserConfigFile), the file from which Claude Code reads
// its user-scope MCP servers (top-level "mcpServers"). The file belongs to
// Claude Code and holds much else (projects, account, settings it rewrites
// itself), so zelvo changes only its own entries under "mcpServers".
#pragma once

#include <map>
#include <string>

#include "edges/environment.hpp"
#include "mcp/claude_server.hpp"
#include "utils/error.hpp"
#include "utils/json.hpp"
#include "write/writer.hpp"

namespace zelvo::mcp {

class ClaudeUserConfig {
 public:
  // Reads the file (none, or a blank one, is an empty object). Invalid JSON,
  // anything but an object, or an "mcpServers" that is neither an object
  // nor null fails with "<path> não é uma configuração válida do Claude
  // Code: <reason>". The file is where the environment puts it.
  static Result<ClaudeUserConfig> Load(const edges::Environment& environment);

  // Puts each server under its name: an existing entry of that name is
  // replaced where it stands, a new one is added after the others.
  void SetServers(const std::map<std::string, ClaudeServer>& servers);

  // Writes the file through `writer` when an entry changed (a write session
  // backs it up and records it; the content already keeps the whole file,
  // so it replaces without asking). The file keeps its mode and symbolic
  // link; a new file gets mode 0600.
  Result<void> Save(write::Writer& writer) const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  utils::OrderedJson document_ = utils::OrderedJson::object();
  bool changed_ = false;
};

// Registers `servers` with Claude Code in both of its files: `mcp_file` (the
// content of <ClaudeDir>/mcp.json, written to `mcp_path` with the per-call
// `force_mcp_file`) and .claude.json. .claude.json is read and checked
// first, so a broken one changes neither file.
Result<void> RegisterClaudeServers(write::Writer& writer, const edges::Environment& environment,
                                   const std::string& mcp_path, ClaudeMCPFile mcp_file,
                                   const std::map<std::string, ClaudeServer>& servers, bool force_mcp_file);

}  // namespace zelvo::mcp
