// Whether a runtime that was installed or configured can really be started.
#pragma once

#include <string>

#include "utils/error.hpp"

namespace zelvo::cmd {

// Refreshes the search path, then requires the command to be found and to
// answer `--version`.
Result<void> requireCLICommandReady(const std::string& command, const std::string& label);

}  // namespace zelvo::cmd
