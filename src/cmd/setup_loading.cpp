/*
 * Builds a command's project setup along two paths that treat a bad source differently: one swaps
 * a project file that does not load for the built-in defaults, the other hands every failure of a
 * named file to its caller.
 */
#include "cmd/setup_loading.hpp"

#include <fmt/format.h>

#include "config/project_file.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/json.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cmd {
namespace {

}  // namespace

Result<config::Setup> LoadSetupForCommand(const std::string& project_dir, const std::string& vault_override) {
  config::Setup setup;
  // The whole setup is replaced, so nothing a failed load left in it survives.
  if (!config::LoadProject(project_dir, setup)) setup = config::DefaultSetup(project_dir);
  if (!vault_override.empty()) setup.vault_path = ZELVO_TRY(utils::ExpandPath(vault_override));
  setup.ApplyDefaults(project_dir);
  return setup;
}

Result<SetupFromFile> LoadSetupFromConfigFile(const std::string& path) {
  const std::string file = ZELVO_TRY(utils::ExpandPath(path));
  const std::string text = ZELVO_TRY(utils::ReadFileText(file));
  if (utils::IsBlank(text)) return Fail(Errorf("arquivo de configuração vazio: {}", file));
  auto parsed = utils::ParseJSON(text);
  if (!parsed) return Fail(Wrap(parsed.error(), fmt::format("arquivo de configuração inválido {}: %w", file)));
  SetupFromFile loaded;
  if (auto decoded = config::DecodeSetup(*parsed, config::KeyMatch::FileKeysPreferExact, loaded.setup); !decoded) {
    return Fail(Wrap(decoded.error(), fmt::format("arquivo de configuração inválido {}: %w", file)));
  }
  loaded.project_dir = utils::DirName(file);
  // /work/app/.zelvo/setup.json gives /work/app/.zelvo and then /work/app, while
  // /work/app/setup.json stays at /work/app.
  if (utils::BaseName(loaded.project_dir) == ".zelvo") loaded.project_dir = utils::DirName(loaded.project_dir);
  // A blank project_dir counts as absent.
  if (!utils::IsBlank(loaded.setup.project_dir)) loaded.project_dir = loaded.setup.project_dir;
  return loaded;
}

}  // namespace zelvo::cmd
