#include "runtimes/locations.hpp"
#include "mcp/claude_server.hpp"
#include "mcp/claude_user_config.hpp"
#include "mcp/mcp.hpp"
#include "mcp/runtime_file.hpp"
#include "utils/clean_path.hpp"
#include "utils/file_lock.hpp"
#include "write/writer.hpp"

namespace zelvo::mcp {

Result<void> WriteClaudeConfig(write::Writer& writer, const edges::Environment& environment, bool force,
                               const config::Setup& setup) {
  const std::string claude_dir = ZELVO_TRY(runtimes::ClaudeDir(environment));
  if (!ZELVO_TRY(write::EnsureWritableDir(writer, claude_dir, force))) return {};
  const std::string path = utils::JoinPath(claude_dir, "mcp.json");
  return utils::UpdateLocked(path, [&]() -> Result<void> {
    // With force mcp.json starts over: entries of other servers are dropped
    // (a forced run backs the old file up). .claude.json is Claude Code's
    // own file and always keeps them.
    ClaudeMCPFile file = force ? ClaudeMCPFile{} : ZELVO_TRY(ClaudeMCPFile::Parse(ZELVO_TRY(ReadIfPresent(path))));
    return RegisterClaudeServers(writer, environment, path, std::move(file), ManagedClaudeServers(setup), force);
  });
}

}  // namespace zelvo::mcp
