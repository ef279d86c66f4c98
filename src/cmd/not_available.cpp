// Commands whose features come with later work: they exist in the tree, show
// their help, and fail with a clear message when run.
#include "cmd/families.hpp"

namespace zelvo::cmd {
namespace {

void Pending(Command& command) { command.SetAction(NotAvailable(command.Path())); }

}  // namespace

void ConfigureStudio(Command& command) { Pending(command); }
void ConfigureStudioServer(Command& command) { Pending(command); }

}  // namespace zelvo::cmd
