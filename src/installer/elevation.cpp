/*
 * Decides how a command gets root rights and runs it. The decision is a function of its arguments
 * alone, while the runner variant gathers the real user id and the presence of sudo, then starts
 * whatever was decided.
 */
#include "installer/elevation.hpp"

#include <unistd.h>

#include "edges/runner.hpp"

namespace zelvo::installer {

Result<Invocation> ElevatedInvocation(const std::string& command, const std::vector<std::string>& args, bool is_root,
                                      bool sudo_found) {
  if (is_root) return Invocation{command, args};
  if (!sudo_found) {
    return Fail(fmt::format(
        "permissões elevadas são necessárias para executar {}; rode `sudo zelvo init` ou instale manualmente", command));
  }
  // The command becomes sudo's first argument: pacman with {-S, npm} turns into sudo with {pacman,
  // -S, npm}.
  Invocation through_sudo{"sudo", {command}};
  through_sudo.args.insert(through_sudo.args.end(), args.begin(), args.end());
  return through_sudo;
}

Result<void> RunElevated(const edges::Runner& runner, const ContextPtr& context, const std::string& command,
                         const std::vector<std::string>& args) {
  bool is_root = ::geteuid() == 0;
  const bool has_sudo = !is_root && edges::CommandExists(*runner.programs, "sudo");
  Invocation invocation = ZELVO_TRY(ElevatedInvocation(command, args, is_root, has_sudo));
  return runner.Run(context, invocation.program, invocation.args);
}

}  // namespace zelvo::installer
