#include "studio/setup/studio_setup.hpp"

#include "config/project_file.hpp"
#include "vault/default_path.hpp"

namespace zelvo::studio::setup {

config::Setup StudioSetup(const edges::Environment& environment, const std::string& project_dir) {
  config::Setup setup;
  // A file that decodes but fails validation (a blank vault, say) is still
  // the user's configuration: LoadProject leaves it decoded in `setup`.
  if (!config::LoadProject(project_dir, setup) && setup.project_dir.empty()) return StudioDefaultSetup(environment, project_dir);
  setup.ApplyDefaults(project_dir);
  return setup;
}

Result<config::Setup> LoadStudioSetup(const edges::Environment& environment, const std::string& project_dir) {
  std::optional<config::Setup> stored = ZELVO_TRY(config::LoadProjectIfPresent(project_dir));
  return stored ? *stored : StudioDefaultSetup(environment, project_dir);
}

config::Setup StudioDefaultSetup(const edges::Environment& environment, const std::string& project_dir) {
  config::Setup setup = config::DefaultSetup(project_dir);
  setup.project_dir = project_dir;
  setup.vault_path = vault::DefaultVaultPath(environment);
  setup.agent = config::AgentChoice("both");
  setup.mcp_filesystem = true;
  setup.mcp_memory = true;
  return setup;
}

}  // namespace zelvo::studio::setup
