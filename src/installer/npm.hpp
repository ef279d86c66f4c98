// Finding npm and asking it, and the version probe of installed tools.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "edges/process_runner.hpp"
#include "utils/context.hpp"
#include "utils/process.hpp"

namespace zelvo::installer {

// "npm" when npm is found on the search path; nothing otherwise.
std::optional<std::string> NpmCommand(const edges::ProcessRunner& programs);

// `npm list -g <package> --depth=0`, to be asked (edges::AskAll); nothing
// without npm. Status 0 means the package is installed.
std::optional<utils::ProcessSpec> NpmPackageQuestion(const edges::ProcessRunner& programs, const ContextPtr& context,
                                                     const std::string& package);

// The answer to NpmPackageQuestion is yes. False without npm.
bool NpmPackageInstalled(const edges::ProcessRunner& programs, const ContextPtr& context, const std::string& package);

// The command runs, with its output captured, and exits with status 0.
bool CommandWorks(const edges::ProcessRunner& programs, const ContextPtr& context, const std::string& command,
                  const std::vector<std::string>& args);

}  // namespace zelvo::installer
