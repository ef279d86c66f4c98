// Widening the search path of the running process, so that tools installed
// in the usual user and platform folders are found (and started by children)
// even when the user's shell never added those folders.
#pragma once

#include <mutex>

namespace zelvo::environment {

// Rebuilds $PATH as WidenedSearchPath of its current value and the home
// folder. Idempotent: a second call leaves $PATH unchanged. Never fails.
void RefreshProcessPath();

// The one lock under which the process environment is read and rewritten by
// RefreshProcessPath. Code that reads $PATH while another thread may refresh
// it takes this lock too.
std::mutex& ProcessEnvironmentLock();

}  // namespace zelvo::environment
