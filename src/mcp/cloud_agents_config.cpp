/*
 * Registers the cloud agents server with Claude Code and then with Codex, apart from the servers a
 * setup switches on. Both steps have the same form: find the runtime's folder, make sure it can be
 * written, then read, change and write its file under that file's lock. Reading inside the lock
 * keeps a change made by another zelvo run from being overwritten.
 */
#include "runtimes/locations.hpp"
#include "mcp/claude_server.hpp"
#include "mcp/claude_user_config.hpp"
#include "mcp/mcp.hpp"
#include "mcp/runtime_file.hpp"
#include "utils/clean_path.hpp"
#include "utils/file_lock.hpp"
#include "write/writer.hpp"

namespace zelvo::mcp {
namespace {

Result<void> WriteClaudeCloudAgents(write::Writer& writer, const edges::Environment& environment, bool force) {
  const std::string claude_dir = ZELVO_TRY(runtimes::ClaudeDir(environment));
  // A false answer ends this step as a success with nothing written, so the Codex step still runs.
  if (!ZELVO_TRY(write::EnsureWritableDir(writer, claude_dir, force))) return {};
  const std::string path = utils::JoinPath(claude_dir, "mcp.json");
  return utils::UpdateLocked(path, [&]() -> Result<void> {
    ClaudeMCPFile file = ZELVO_TRY(ClaudeMCPFile::Parse(ZELVO_TRY(ReadIfPresent(path))));
    // The last argument picks the whole-file write for mcp.json. The content comes from the parsed
    // file, so the other servers are still in it.
    return RegisterClaudeServers(writer, environment, path, std::move(file),
                                 {{"zelvo-cloud-agents", CloudAgentsClaudeServer()}}, true);
  });
}

Result<void> WriteCodexCloudAgents(write::Writer& writer, const edges::Environment& environment, bool force) {
  const std::string codex_dir = ZELVO_TRY(runtimes::CodexDir(environment));
  if (!ZELVO_TRY(write::EnsureWritableDir(writer, codex_dir, force))) return {};
  const std::string path = utils::JoinPath(codex_dir, "config.toml");
  return utils::UpdateLocked(path, [&]() -> Result<void> {
    std::string existing = ZELVO_TRY(ReadIfPresent(path));
    // This marker differs from the zelvo-ruvek one, and neither start line contains the other, so
    // both blocks can stand in config.toml and be replaced independently.
    const std::string updated =
        ZELVO_TRY(UpdatedCodexConfig(path, existing, CodexCloudAgentsBlock(), "zelvo-ruvek-cloud-agents"));
    ZELVO_TRY(writer.WriteOwnedParts(path, updated));
    return {};
  });
}

}  // namespace

Result<void> WriteCloudAgentsConfig(write::Writer& writer, const edges::Environment& environment, bool force) {
  // An error here returns before Codex is touched; an error from Codex leaves the Claude files as
  // already written.
  ZELVO_TRY(WriteClaudeCloudAgents(writer, environment, force));
  return WriteCodexCloudAgents(writer, environment, force);
}

}  // namespace zelvo::mcp
