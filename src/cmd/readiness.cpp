#include "cmd/readiness.hpp"
#include "cmd/root_context.hpp"

#include <fmt/format.h>

#include "environment/refresh_path.hpp"
#include "utils/command_lookup.hpp"
#include "utils/runner.hpp"

namespace zelvo::cmd {

Result<void> requireCLICommandReady(const std::string& command, const std::string& label) {
  environment::RefreshProcessPath();
  if (!utils::CommandExists(command)) {
    return Fail(Errorf("{} foi instalado/configurado, mas o comando `{}` ainda não está disponível no PATH", label,
                       command));
  }
  auto run = utils::RunOutput(RootContext(), command, {"--version"});
  if (!run.status) {
    return Fail(Wrap(run.status.error(), fmt::format("{} foi encontrado, mas ainda não executa corretamente: %w", label)));
  }
  return {};
}

}  // namespace zelvo::cmd
