#include "obsidian/config_path.hpp"

#include <cstdlib>

#include "utils/clean_path.hpp"
#include "utils/paths.hpp"
#include "utils/process_environment.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::obsidian {
namespace {

constexpr const char* kRegistryFile = "obsidian.json";

Result<std::string> ConfigHome() {
  std::string xdg = utils::EnvironmentText("XDG_CONFIG_HOME");
  if (!utils::IsBlank(xdg)) return xdg;
  std::string home = ZELVO_TRY(utils::HomeDir());
  return utils::JoinPath(home, ".config");
}

}  // namespace

Result<std::string> ConfigPath() {
  std::string override_dir = utils::EnvironmentText("ZELVO_OBSIDIAN_CONFIG_DIR");
  if (!utils::IsBlank(override_dir)) return utils::JoinPath(override_dir, kRegistryFile);
  std::string config_home = ZELVO_TRY(ConfigHome());
  return utils::JoinPath(utils::JoinPath(config_home, "obsidian"), kRegistryFile);
}

}  // namespace zelvo::obsidian
