// Running package-manager commands with administrator rights: directly when
// zelvo already runs as root, through sudo otherwise.
#pragma once

#include <string>
#include <vector>

#include "edges/runner.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::installer {

struct Invocation {
  std::string program;
  std::vector<std::string> args;

  bool operator==(const Invocation&) const = default;
};

// What is started for an elevated `command args`: the command itself as
// root, "sudo command args" when sudo is there, and otherwise an error that
// tells the user how to get the rights.
Result<Invocation> ElevatedInvocation(const std::string& command, const std::vector<std::string>& args, bool is_root,
                                      bool sudo_found);

// ElevatedInvocation for this process (effective user id, sudo on the
// search path), run through the runner.
Result<void> RunElevated(const edges::Runner& runner, const ContextPtr& context, const std::string& command,
                         const std::vector<std::string>& args);

}  // namespace zelvo::installer
