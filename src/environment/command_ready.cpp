#include "environment/command_ready.hpp"

#include <fmt/format.h>

#include "environment/refresh_path.hpp"
#include "utils/command_lookup.hpp"
#include "utils/runner.hpp"

namespace zelvo::environment {

Result<void> RequireCommandReady(const ContextPtr& context, const std::string& command, const std::string& label) {
  RefreshProcessPath();
  if (!utils::CommandExists(command)) {
    return Fail(Errorf("{} foi instalado/configurado, mas o comando `{}` ainda não está disponível no PATH", label,
                       command));
  }
  auto run = utils::RunVersionProbe(context ? context : Context::Background(), command, {"--version"});
  if (!run.status) {
    return Fail(Wrap(run.status.error(), fmt::format("{} foi encontrado, mas ainda não executa corretamente: %w", label)));
  }
  return {};
}

}  // namespace zelvo::environment
