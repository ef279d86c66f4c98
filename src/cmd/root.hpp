// The command tree: every zelvo command hangs under the root command.
#pragma once

namespace zelvo::cmd {

// Runs the command named by the process arguments; the process exit status.
int Execute(int argc, char** argv);

}  // namespace zelvo::cmd
