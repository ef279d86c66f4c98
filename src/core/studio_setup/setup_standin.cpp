/*
 * Picks the setup for a studio run: the project's stored one, completed by ApplyDefaults, or, when
 * loading fails, a default with the "both" agent choice and both MCP servers on.
 */
#include "core/studio_setup/setup_standin.hpp"

#include "config/project_file.hpp"
#include "utils/paths.hpp"

namespace zelvo::core {

config::Setup StudioDefaultSetup(const std::string& project_dir) {
  config::Setup setup = config::DefaultSetup(project_dir);
  setup.VaultPath = utils::DefaultVaultPath();
  setup.Agent = config::AgentChoice("both");
  setup.MCPFilesystem = true;
  setup.MCPMemory = true;
  return setup;
}

config::Setup StudioSetup(const std::string& project_dir) {
  config::Setup setup;
  if (!config::LoadProject(project_dir, setup)) return StudioDefaultSetup(project_dir);
  setup.ApplyDefaults(project_dir);
  return setup;
}

}  // namespace zelvo::core
