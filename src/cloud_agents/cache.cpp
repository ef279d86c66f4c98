// The local copy of the cloud agents used by a run: private to the user,
// because the packages are the account's paid content.
#include <sys/stat.h>

#include <cerrno>

#include "cloud_agents/cloud_agents.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/json.hpp"
#include "utils/time_format.hpp"
#include "vault/vault_names.hpp"

namespace zelvo::cloud_agents {
namespace {

Result<void> EnsurePrivateDir(const std::string& path) {
  if (::mkdir(utils::DirName(path).c_str(), 0755) != 0 && errno != EEXIST) {
    return Fail(Errorf("mkdir {}: {}", utils::DirName(path), utils::SystemReason(errno)));
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return Fail(Errorf("mkdir {}: {}", path, utils::SystemReason(errno)));
  }
  return {};
}

Result<void> WritePrivateJSON(const std::string& path, const utils::OrderedJson& value) {
  ZELVO_TRY(utils::WriteFileAtomic(path, utils::DumpJSONFile(value), 0600));
  // An earlier copy keeps its mode through the atomic write; the packages
  // must never be readable by other users.
  if (::chmod(path.c_str(), 0600) != 0) return Fail(Errorf("chmod {}: {}", path, utils::SystemReason(errno)));
  return {};
}

}  // namespace

Result<void> WriteBootstrapCloudAgentsCache(const std::string& project_dir, std::string_view base_url,
                                            std::string_view user_id,
                                            const std::vector<cloud::CloudAgentDetail>& agents,
                                            utils::TimePoint fetched_at) {
  const std::string folder = utils::JoinPath(utils::JoinPath(project_dir, ".zelvo"), "cloud-agents");
  ZELVO_TRY(EnsurePrivateDir(folder));

  utils::OrderedJson manifest = utils::OrderedJson::object();
  manifest["fetched_at"] = utils::FormatRFC3339(fetched_at);
  if (!base_url.empty()) manifest["base_url"] = base_url;
  if (!user_id.empty()) manifest["user_id"] = user_id;
  manifest["agents"] = BootstrapCloudAgentItems(agents);
  ZELVO_TRY(WritePrivateJSON(folder + "/manifest.json", manifest));

  for (const auto& agent : agents) {
    // The sanitised slug may still hold a slash: keep the file in this folder.
    std::string name = vault::SanitizePathSegment(agent.slug);
    for (char& c : name) {
      if (c == '/' || c == '\\') c = '-';
    }
    ZELVO_TRY(WritePrivateJSON(folder + "/" + name + ".json", utils::OrderedJson(agent)));
  }
  return {};
}

}  // namespace zelvo::cloud_agents
