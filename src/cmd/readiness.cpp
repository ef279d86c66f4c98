#include "cmd/readiness.hpp"

#include "environment/command_ready.hpp"

namespace zelvo::cmd {

Result<void> requireCLICommandReady(const std::string& command, const std::string& label) {
  return environment::RequireCommandReady(Context::Background(), command, label);
}

}  // namespace zelvo::cmd
