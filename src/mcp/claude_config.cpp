#include "locations/locations.hpp"
#include "mcp/claude_server.hpp"
#include "mcp/mcp.hpp"
#include "mcp/runtime_file.hpp"
#include "utils/managed_write.hpp"
#include "utils/clean_path.hpp"
#include "utils/file_lock.hpp"

namespace zelvo::mcp {

Result<void> WriteClaudeConfig(const std::string& /*project_dir*/, bool force, const config::Setup& setup) {
  const std::string claude_dir = ZELVO_TRY(locations::ClaudeDir());
  if (!ZELVO_TRY(utils::EnsureWritableDir(claude_dir, force))) return {};
  const std::string path = utils::JoinPath(claude_dir, "mcp.json");
  return utils::UpdateLocked(path, [&]() -> Result<void> {
    // With force the file starts over: entries of other servers are dropped
    // (a forced run backs the old file up).
    ClaudeMCPFile file = force ? ClaudeMCPFile{} : ZELVO_TRY(ClaudeMCPFile::Parse(ZELVO_TRY(ReadIfPresent(path))));
    for (const auto& [name, server] : ManagedClaudeServers(setup)) file.SetServer(name, server);
    return WriteRuntimeFile(path, file.Serialize(), force);
  });
}

}  // namespace zelvo::mcp
