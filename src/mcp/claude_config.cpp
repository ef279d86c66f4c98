#include "locations/locations.hpp"
#include "mcp/claude_server.hpp"
#include "mcp/claude_user_config.hpp"
#include "mcp/mcp.hpp"
#include "mcp/runtime_file.hpp"
#include "utils/managed_write.hpp"
#include "utils/clean_path.hpp"

namespace zelvo::mcp {

Result<void> WriteClaudeConfig(const std::string& /*project_dir*/, bool force, const config::Setup& setup) {
  const std::string claude_dir = ZELVO_TRY(locations::ClaudeDir());
  if (!ZELVO_TRY(utils::EnsureWritableDir(claude_dir, force))) return {};
  const std::string path = utils::JoinPath(claude_dir, "mcp.json");
  // With force mcp.json starts over: entries of other servers are dropped.
  // .claude.json is Claude Code's own file and always keeps them.
  ClaudeMCPFile file = force ? ClaudeMCPFile{} : ZELVO_TRY(ClaudeMCPFile::Parse(ZELVO_TRY(ReadIfPresent(path))));
  return RegisterClaudeServers(path, std::move(file), ManagedClaudeServers(setup), force);
}

}  // namespace zelvo::mcp
