// Each command family configures its commands: flags and action.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cmd/command.hpp"
#include "machine/doctor.hpp"

namespace zelvo::cmd {

void ConfigureInit(Command& command);
void ConfigureRepair(Command& command);
void ConfigureDoctor(Command& command);
void ConfigureBootstrap(const GlobalFlags& globals, Command& command);
void ConfigureLogin(Command& command);
void ConfigureRegister(Command& command);
void ConfigureLogout(Command& command);
void ConfigureAccount(Command& command);
void ConfigureWorkspaceList(Command& command);
void ConfigureWorkspaceCreate(Command& command);
void ConfigureWorkspaceInvite(Command& command);
void ConfigureWorkspaceAccept(Command& command);
void ConfigureWorkspaceMembers(Command& command);
void ConfigureWorkspaceSync(const GlobalFlags& globals, Command& command);
void ConfigureStudio(Command& command);
void ConfigureStudioServer(Command& command);
void ConfigureMCPCloudServe(Command& command);
void ConfigureMCPCloudConfigure(Command& command);
void ConfigureMCPCloudStatus(Command& command);

// The doctor report: one dotted line per check.
void PrintChecks(std::ostream& out, const std::vector<machine::Check>& checks);

// `zelvo studio`: starts the desktop app found beside zelvo, in the current
// folder's build outputs or on the search path, through the edges' runner.
Result<void> RunStudio(const Edges& edges);

void AddCompletionCommand(Command& root);
void AddHelpCommand(Command& root);
// Prints the help of the command the words name.
void PrintHelpFor(const Command& root, const std::vector<std::string>& words);

}  // namespace zelvo::cmd
