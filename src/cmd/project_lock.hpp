// One init or repair at a time per project: parallel runs would leave the
// configuration, Claude and Codex files from different runs.
#pragma once

#include <string>

#include "utils/error.hpp"
#include "utils/file_lock.hpp"

namespace zelvo::cmd {

// Takes the project's lock at once, or fails in Portuguese when another run
// holds it. Held until the returned lock is destroyed.
Result<utils::FolderLock> LockProjectForSetup(const std::string& project);

}  // namespace zelvo::cmd
