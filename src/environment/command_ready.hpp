// Whether a runtime that was installed or configured can really be started.
#pragma once

#include <string>

#include "edges/process_runner.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::environment {

// Refreshes the search path, then requires the command to be found and to
// answer `--version` (bounded by the context). `label` names the tool in the
// messages.
Result<void> RequireCommandReady(const edges::ProcessRunner& programs, const ContextPtr& context,
                                 const std::string& command, const std::string& label);

}  // namespace zelvo::environment
