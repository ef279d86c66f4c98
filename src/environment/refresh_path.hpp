// Widening the search path of the running process, so that tools installed
// in the usual user and platform folders are found (and started by children)
// even when the user's shell never added those folders.
#pragma once

namespace zelvo::environment {

// Rebuilds $PATH as WidenedSearchPath of its current value and the home
// folder; the value is set under utils::ProcessEnvironmentLock, and only if
// $PATH did not change since it was read. Idempotent: a second call leaves
// $PATH unchanged. Never fails.
void RefreshProcessPath();

}  // namespace zelvo::environment
