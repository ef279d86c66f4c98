/*
 * Produces the TOML blocks that list zelvo's servers for Codex and puts the setup's block into
 * config.toml. Each block carries its own start and end marker lines, by which a later run finds
 * and replaces it, so the user's text around it stays. The file is read, updated and written under
 * one lock.
 */
#include "runtimes/locations.hpp"
#include "mcp/mcp.hpp"
#include "mcp/runtime_file.hpp"
#include "utils/clean_path.hpp"
#include "utils/file_lock.hpp"
#include "utils/toml_string.hpp"
#include "write/writer.hpp"

namespace zelvo::mcp {

// With both servers off the result is just the two marker lines. Writing that over an earlier
// block removes its servers and keeps the place for a later run.
std::string CodexBlock(const config::Setup& setup) {
  using utils::QuoteTOML;
  std::string block = "# zelvo-ruvek:start\n";
  if (setup.mcp_filesystem) {
    block += "[mcp_servers.zelvo_filesystem]\n";
    block += "command = \"npx\"\n";
    // The vault path is free text, so it is quoted as TOML; a quote or backslash in it would
    // otherwise break the file.
    block += "args = [\"-y\", " + QuoteTOML("@modelcontextprotocol/server-filesystem") + ", " +
             QuoteTOML(setup.vault_path) + "]\n";
    block += "startup_timeout_sec = 20\n";
    block += "tool_timeout_sec = 120\n";
    block += "\n";
  }
  if (setup.mcp_memory) {
    block += "[mcp_servers.zelvo_memory]\n";
    block += "command = \"npx\"\n";
    block += "args = [\"-y\", " + QuoteTOML("@modelcontextprotocol/server-memory") + "]\n";
    block += "startup_timeout_sec = 20\n";
    block += "tool_timeout_sec = 120\n";
    // A TOML table header claims the keys that follow it, so this one comes last: timeouts placed
    // below it would become environment variables of the server.
    block += "[mcp_servers.zelvo_memory.env]\n";
    block += "MEMORY_FILE_PATH = " + QuoteTOML(utils::JoinPath(setup.vault_path, "AI/Memory/mcp-memory.jsonl")) + "\n";
    block += "\n";
  }
  return block + "# zelvo-ruvek:end\n";
}

// The marker lines must match the name handed to UpdatedCodexConfig. With another name the old
// block would not be found, and each run would append one more.
std::string CodexCloudAgentsBlock() {
  return "# zelvo-ruvek-cloud-agents:start\n"
         "[mcp_servers.zelvo_cloud_agents]\n"
         "command = \"zelvo\"\n"
         "args = [\"mcp-cloud\", \"serve\"]\n"
         "startup_timeout_sec = 20\n"
         "tool_timeout_sec = 120\n"
         "# zelvo-ruvek-cloud-agents:end\n";
}

Result<void> WriteCodexConfig(write::Writer& writer, const edges::Environment& environment, const config::Setup& setup) {
  const std::string codex_dir = ZELVO_TRY(runtimes::CodexDir(environment));
  if (!ZELVO_TRY(write::EnsureWritableDir(writer, codex_dir, false))) return {};
  const std::string path = utils::JoinPath(codex_dir, "config.toml");
  return utils::UpdateLocked(path, [&]() -> Result<void> {
    std::string existing = ZELVO_TRY(ReadIfPresent(path));
    // Fails before anything is written when the new block would turn a valid file into invalid
    // TOML.
    const std::string updated = ZELVO_TRY(UpdatedCodexConfig(path, existing, CodexBlock(setup), "zelvo-ruvek"));
    // Only zelvo's marked block changed; every other byte is kept.
    ZELVO_TRY(writer.WriteOwnedParts(path, updated));
    return {};
  });
}

}  // namespace zelvo::mcp
