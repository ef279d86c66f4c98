#include "mcp/claude_user_config.hpp"

#include "mcp/claude_server.hpp"
#include "mcp/runtime_file.hpp"
#include "runtimes/locations.hpp"
#include "utils/file_lock.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"
#include "write/writer.hpp"

namespace zelvo::mcp {
namespace {

// The file holds the user's account and project history: owner only, as
// Claude Code creates it.
constexpr mode_t kNewFileMode = 0600;

Error InvalidFile(const std::string& path, std::string_view reason) {
  return Errorf("{} não é uma configuração válida do Claude Code: {}", path, reason);
}

}  // namespace

Result<ClaudeUserConfig> ClaudeUserConfig::Load(const edges::Environment& environment) {
  ClaudeUserConfig config;
  config.path_ = ZELVO_TRY(runtimes::ClaudeUserConfigFile(environment));
  const std::string text = ZELVO_TRY(ReadIfPresent(config.path_));
  if (utils::IsBlank(text)) return config;
  auto parsed = utils::ParseOrderedJSON(text);
  if (!parsed) return Fail(InvalidFile(config.path_, parsed.error().message()));
  if (!parsed->is_object()) return Fail(InvalidFile(config.path_, "o conteúdo não é um objeto JSON"));
  auto servers = parsed->find(kServersKey);
  if (servers != parsed->end() && !servers->is_null() && !servers->is_object()) {
    return Fail(InvalidFile(config.path_, "mcpServers não é um objeto JSON"));
  }
  config.document_ = std::move(*parsed);
  return config;
}

void ClaudeUserConfig::SetServers(const std::map<std::string, ClaudeServer>& servers) {
  for (const auto& [name, server] : servers) {
    utils::OrderedJson& entries = document_[kServersKey];
    if (!entries.is_object()) entries = utils::OrderedJson::object();
    utils::OrderedJson entry = ToJSON(server);
    auto existing = entries.find(name);
    if (existing != entries.end() && *existing == entry) continue;
    entries[name] = std::move(entry);
    changed_ = true;
  }
}

Result<void> ClaudeUserConfig::Save(write::Writer& writer) const {
  if (!changed_) return {};
  ZELVO_TRY(writer.WriteConfigFile(path_, utils::DumpJSONFile(document_), true, kNewFileMode));
  return {};
}

Result<void> RegisterClaudeServers(write::Writer& writer, const edges::Environment& environment,
                                   const std::string& mcp_path, ClaudeMCPFile mcp_file,
                                   const std::map<std::string, ClaudeServer>& servers, bool force_mcp_file) {
  // Claude Code and other zelvo runs change .claude.json too: read, change
  // and write it under its lock (taken after the caller's lock of mcp.json,
  // always in that order).
  const std::string user_path = ZELVO_TRY(runtimes::ClaudeUserConfigFile(environment));
  return utils::UpdateLocked(user_path, [&]() -> Result<void> {
    ClaudeUserConfig user_config = ZELVO_TRY(ClaudeUserConfig::Load(environment));
    for (const auto& [name, server] : servers) mcp_file.SetServer(name, server);
    user_config.SetServers(servers);
    // Without force only zelvo's entries changed: the others are kept, so the
    // file is updated in place, not settled as a conflict. With force the
    // file starts over and is written as a whole.
    if (force_mcp_file) {
      ZELVO_TRY(writer.WriteConfigFile(mcp_path, mcp_file.Serialize(), true));
    } else {
      ZELVO_TRY(writer.WriteOwnedParts(mcp_path, mcp_file.Serialize()));
    }
    return user_config.Save(writer);
  });
}

}  // namespace zelvo::mcp
