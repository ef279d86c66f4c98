/*
 * Finds npm and uses it to tell whether a global package is installed; a separate probe tells
 * whether a command runs. Both checks judge by the status of the finished process and ignore what
 * it printed.
 */
#include "installer/npm.hpp"

#include <sys/stat.h>

#include "edges/runner.hpp"

namespace zelvo::installer {

std::optional<std::string> NpmCommand(const edges::ProcessRunner& programs) {
  for (const std::string candidate : {"npm"}) {
    if (candidate.starts_with('/')) {
      struct stat info {};
      if (::stat(candidate.c_str(), &info) == 0) return candidate;
    } else if (edges::CommandExists(programs, candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

// Only builds the process description and starts nothing, so a caller can decide how to run it.
// Without npm there is no question to ask and the result is empty.
std::optional<utils::ProcessSpec> NpmPackageQuestion(const edges::ProcessRunner& programs, const ContextPtr& context,
                                                     const std::string& package) {
  std::optional<std::string> npm = NpmCommand(programs);
  if (!npm) return std::nullopt;
  return edges::OutputQuestion(programs, context, *npm, {"list", "-g", package, "--depth=0"});
}

bool NpmPackageInstalled(const edges::ProcessRunner& programs, const ContextPtr& context, const std::string& package) {
  std::optional<utils::ProcessSpec> question = NpmPackageQuestion(programs, context, package);
  // A missing npm short-circuits to false, the same answer as for a package that is not installed.
  return question && programs.Run(*question).status.has_value();
}

bool CommandWorks(const edges::ProcessRunner& programs, const ContextPtr& context, const std::string& command,
                  const std::vector<std::string>& args) {
  return edges::RunVersionProbe(programs, context, command, args).status.has_value();
}

}  // namespace zelvo::installer
