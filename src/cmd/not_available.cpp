// Commands whose features come with later work: they exist in the tree, show
// their help, and fail with a clear message when run.
#include "cmd/families.hpp"

namespace zelvo::cmd {
namespace {

void Pending(Command& command) { command.SetAction(NotAvailable(command.Path())); }

}  // namespace

void ConfigureBootstrap(Command& command) { Pending(command); }
void ConfigureWorkspaceList(Command& command) { Pending(command); }
void ConfigureWorkspaceCreate(Command& command) { Pending(command); }
void ConfigureWorkspaceInvite(Command& command) { Pending(command); }
void ConfigureWorkspaceAccept(Command& command) { Pending(command); }
void ConfigureWorkspaceMembers(Command& command) { Pending(command); }
void ConfigureWorkspaceSync(Command& command) { Pending(command); }
void ConfigureMCPCloudServe(Command& command) { Pending(command); }
void ConfigureMCPCloudConfigure(Command& command) { Pending(command); }
void ConfigureMCPCloudStatus(Command& command) { Pending(command); }

}  // namespace zelvo::cmd
