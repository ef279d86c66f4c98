/*
 * Builds the registry's path from the first environment variable that is not blank. The home
 * folder is looked up only when both are blank, so only then can its failure matter.
 */
#include "obsidian/config_path.hpp"

#include "edges/home_folder.hpp"
#include "utils/clean_path.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::obsidian {
namespace {

constexpr const char* kRegistryFile = "obsidian.json";

Result<std::string> ConfigHome(const edges::Environment& environment) {
  std::string xdg = environment.Text("XDG_CONFIG_HOME");
  if (!utils::IsBlank(xdg)) return xdg;
  std::string home = ZELVO_TRY(edges::HomeFolder(environment));
  return utils::JoinPath(home, ".config");
}

}  // namespace

Result<std::string> ConfigPath(const edges::Environment& environment) {
  std::string override_dir = environment.Text("ZELVO_OBSIDIAN_CONFIG_DIR");
  // The override is the final folder: /x gives /x/obsidian.json, while XDG_CONFIG_HOME=/x gives
  // /x/obsidian/obsidian.json.
  if (!utils::IsBlank(override_dir)) return utils::JoinPath(override_dir, kRegistryFile);
  std::string config_home = ZELVO_TRY(ConfigHome(environment));
  return utils::JoinPath(utils::JoinPath(config_home, "obsidian"), kRegistryFile);
}

}  // namespace zelvo::obsidian
