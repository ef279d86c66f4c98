/*
 * Runs the environment module's readiness check under the context from RootContext(), so callers
 * need not supply one.
 */
#include "cmd/readiness.hpp"

#include "cmd/root_context.hpp"
#include "environment/command_ready.hpp"

namespace zelvo::cmd {

Result<void> requireCLICommandReady(const std::string& command, const std::string& label) {
  return environment::RequireCommandReady(RootContext(), command, label);
}

}  // namespace zelvo::cmd
