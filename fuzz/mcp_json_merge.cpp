// The merge of Claude Code's mcp.json, whatever the user's file holds: it
// fails with an error or keeps every member but "mcpServers" and every
// server zelvo does not manage; the written text reads back to itself.
#include <string>

#include "config/setup.hpp"
#include "fuzz_input.hpp"
#include "mcp/claude_server.hpp"
#include "utils/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zelvo::fuzz::Require;
  const std::string existing(zelvo::fuzz::AsText(data, size));
  auto file = zelvo::mcp::ClaudeMCPFile::Parse(existing);
  if (!file) return 0;

  zelvo::config::Setup setup = zelvo::config::DefaultSetup("/projeto");
  setup.vault_path = "/home/ana/Documents/Zelvo";
  setup.mcp_filesystem = setup.mcp_memory = true;
  const auto servers = zelvo::mcp::ManagedClaudeServers(setup);
  for (const auto& [name, server] : servers) file->SetServer(name, server);
  const std::string written = file->Serialize();

  auto after = zelvo::utils::ParseJSON(written);
  Require(after.has_value() && after->is_object(), "mcp.json is written as a JSON object", written);
  auto before = zelvo::utils::ParseJSON(existing);
  if (before && before->is_object()) {
    for (const auto& [key, value] : before->items()) {
      if (key == "mcpServers") continue;
      Require(after->contains(key) && (*after)[key] == value, "a merge keeps every unmanaged member", key);
    }
    if (before->contains("mcpServers") && (*before)["mcpServers"].is_object()) {
      for (const auto& [name, value] : (*before)["mcpServers"].items()) {
        if (servers.contains(name)) continue;
        Require((*after)["mcpServers"].contains(name) && (*after)["mcpServers"][name] == value,
                "a merge keeps every server of the user", name);
      }
    }
  }
  auto reread = zelvo::mcp::ClaudeMCPFile::Parse(written);
  Require(reread.has_value() && reread->Serialize() == written, "decode-then-encode of mcp.json is stable", written);
  return 0;
}
