// The cancellation root of the running command: cancelled when the process
// receives SIGINT or SIGTERM, so that every operation below it (children,
// network calls, engines) can stop cleanly.
#pragma once

#include <chrono>

#include "utils/context.hpp"

namespace zelvo::cmd {

// The command's root context. Valid for the whole process.
const ContextPtr& RootContext();

// Blocks SIGINT and SIGTERM in every thread and starts the thread that turns
// them into a cancellation of the root context. When the command has not
// ended `grace` after the signal, the terminal is restored and the process
// ends through the signal. Called once by Execute before any other thread.
void WatchInterrupts(std::chrono::milliseconds grace = std::chrono::seconds(5));

// The signal that cancelled the root context, 0 when none did.
int InterruptSignal();

}  // namespace zelvo::cmd
