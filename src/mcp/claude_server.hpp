// The Claude Code form of an MCP server and the file that lists them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/setup.hpp"
#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::mcp {

// The member of a Claude Code configuration that holds its MCP servers.
inline constexpr const char* kServersKey = "mcpServers";

struct ClaudeServer {
  std::string type;  // omitted when empty
  std::string command;
  std::vector<std::string> args;           // omitted when empty
  std::map<std::string, std::string> env;  // omitted when empty
};

// Keys in the order type, command, args, env.
utils::OrderedJson ToJSON(const ClaudeServer& server);

// The servers a setup switches on, by name: zelvo-filesystem and
// zelvo-memory.
std::map<std::string, ClaudeServer> ManagedClaudeServers(const config::Setup& setup);

// zelvo-cloud-agents: `zelvo mcp-cloud serve`.
ClaudeServer CloudAgentsClaudeServer();

// The content of mcp.json. Servers that zelvo does not manage, and members
// other than mcpServers, are carried through a rewrite as they were.
class ClaudeMCPFile {
 public:
  // A blank text or JSON null is an empty file. Anything but an object, or
  // an mcpServers that is neither an object nor null, fails with
  // "mcp.json do Claude inválido: <reason>".
  static Result<ClaudeMCPFile> Parse(std::string_view text);

  void SetServer(const std::string& name, const ClaudeServer& server);

  // Two-space indent, server names sorted, one final line feed.
  std::string Serialize() const;

 private:
  utils::OrderedJson document_ = utils::OrderedJson::object();
};

}  // namespace zelvo::mcp
