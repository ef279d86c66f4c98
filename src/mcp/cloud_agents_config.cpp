#include "locations/locations.hpp"
#include "mcp/claude_server.hpp"
#include "mcp/claude_user_config.hpp"
#include "mcp/mcp.hpp"
#include "mcp/runtime_file.hpp"
#include "utils/managed_write.hpp"
#include "utils/clean_path.hpp"

namespace zelvo::mcp {
namespace {

Result<void> WriteClaudeCloudAgents(bool force) {
  const std::string claude_dir = ZELVO_TRY(locations::ClaudeDir());
  if (!ZELVO_TRY(utils::EnsureWritableDir(claude_dir, force))) return {};
  const std::string path = utils::JoinPath(claude_dir, "mcp.json");
  ClaudeMCPFile file = ZELVO_TRY(ClaudeMCPFile::Parse(ZELVO_TRY(ReadIfPresent(path))));
  return RegisterClaudeServers(path, std::move(file), {{"zelvo-cloud-agents", CloudAgentsClaudeServer()}}, true);
}

Result<void> WriteCodexCloudAgents(bool force) {
  const std::string codex_dir = ZELVO_TRY(locations::CodexDir());
  if (!ZELVO_TRY(utils::EnsureWritableDir(codex_dir, force))) return {};
  const std::string path = utils::JoinPath(codex_dir, "config.toml");
  std::string existing = ZELVO_TRY(ReadIfPresent(path));
  return WriteRuntimeFile(
      path, replaceNamedManagedBlock(existing, codexCloudAgentsBlock(), "zelvo-ruvek-cloud-agents"), true);
}

}  // namespace

Result<void> WriteCloudAgentsConfig(bool force) {
  ZELVO_TRY(WriteClaudeCloudAgents(force));
  return WriteCodexCloudAgents(force);
}

}  // namespace zelvo::mcp
