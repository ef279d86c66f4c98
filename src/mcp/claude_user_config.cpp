#include "mcp/claude_user_config.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "locations/locations.hpp"
#include "mcp/runtime_file.hpp"
#include "utils/active_write_session.hpp"
#include "utils/files.hpp"
#include "utils/managed_write.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::mcp {
namespace {

constexpr const char* kUserServersKey = "mcpServers";
// The file holds the user's account and project history: owner only, as
// Claude Code creates it.
constexpr mode_t kNewFileMode = 0600;

Error InvalidFile(const std::string& path, std::string_view reason) {
  return Errorf("{} não é uma configuração válida do Claude Code: {}", path, reason);
}

bool DryRun() {
  auto session = utils::ActiveWriteSession();
  return session && session->options().DryRun;
}

// A file the write session just created has the session's mode for new
// files; this one must not be readable by others.
Result<void> RestrictNewFile(const std::string& path) {
  struct stat info {};
  if (DryRun() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  if (::chmod(path.c_str(), kNewFileMode) != 0) {
    return Fail(Errorf("chmod {}: {}", path, utils::SystemReason(errno)));
  }
  return {};
}

}  // namespace

Result<ClaudeUserConfig> ClaudeUserConfig::Load() {
  ClaudeUserConfig config;
  config.path_ = ZELVO_TRY(locations::ClaudeUserConfigFile());
  const std::string text = ZELVO_TRY(ReadIfPresent(config.path_));
  if (utils::IsBlank(text)) return config;
  auto parsed = utils::ParseOrderedJSON(text);
  if (!parsed) return Fail(InvalidFile(config.path_, parsed.error().message()));
  if (!parsed->is_object()) return Fail(InvalidFile(config.path_, "o conteúdo não é um objeto JSON"));
  auto servers = parsed->find(kUserServersKey);
  if (servers != parsed->end() && !servers->is_null() && !servers->is_object()) {
    return Fail(InvalidFile(config.path_, "mcpServers não é um objeto JSON"));
  }
  config.document_ = std::move(*parsed);
  return config;
}

void ClaudeUserConfig::SetServers(const std::map<std::string, ClaudeServer>& servers) {
  for (const auto& [name, server] : servers) {
    utils::OrderedJson& entries = document_[kUserServersKey];
    if (!entries.is_object()) entries = utils::OrderedJson::object();
    utils::OrderedJson entry = ToJSON(server);
    auto existing = entries.find(name);
    if (existing != entries.end() && *existing == entry) continue;
    entries[name] = std::move(entry);
    changed_ = true;
  }
}

Result<void> ClaudeUserConfig::Save() const {
  if (!changed_) return {};
  const std::string content = utils::DumpJSONFile(document_);
  if (!utils::ActiveWriteSession()) {
    ZELVO_TRY(utils::EnsureParent(path_));
    return utils::WriteFileAtomic(path_, content, kNewFileMode);
  }
  const bool is_new = !utils::PathExists(path_);
  ZELVO_TRY(utils::WriteFileIfMissing(path_, content, true));
  if (is_new) ZELVO_TRY(RestrictNewFile(path_));
  return {};
}

Result<void> RegisterClaudeServers(const std::string& mcp_path, ClaudeMCPFile mcp_file,
                                   const std::map<std::string, ClaudeServer>& servers, bool force_mcp_file) {
  ClaudeUserConfig user_config = ZELVO_TRY(ClaudeUserConfig::Load());
  for (const auto& [name, server] : servers) mcp_file.SetServer(name, server);
  user_config.SetServers(servers);
  ZELVO_TRY(WriteRuntimeFile(mcp_path, mcp_file.Serialize(), force_mcp_file));
  return user_config.Save();
}

}  // namespace zelvo::mcp
