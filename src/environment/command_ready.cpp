/*
 * Checks a command in three steps, stopping at the first failure: refresh PATH, look the command
 * up, run it with --version. The refresh comes first because the lookup depends on it.
 */
#include "environment/command_ready.hpp"

#include <fmt/format.h>

#include "edges/runner.hpp"
#include "environment/refresh_path.hpp"

namespace zelvo::environment {

Result<void> RequireCommandReady(const edges::ProcessRunner& programs, const ContextPtr& context,
                                 const std::string& command, const std::string& label) {
  RefreshProcessPath();
  if (!edges::CommandExists(programs, command)) {
    return Fail(Errorf("{} foi instalado/configurado, mas o comando `{}` ainda não está disponível no PATH", label,
                       command));
  }
  // With a null context the background one is used, and kVersionProbeLimit still ends a hung
  // program.
  auto run = edges::RunVersionProbe(programs, context ? context : Context::Background(), command, {"--version"});
  if (!run.status) {
    return Fail(Wrap(run.status.error(), fmt::format("{} foi encontrado, mas ainda não executa corretamente: %w", label)));
  }
  return {};
}

}  // namespace zelvo::environment
