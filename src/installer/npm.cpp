#include "installer/npm.hpp"

#include <sys/stat.h>

#include "utils/command_lookup.hpp"
#include "utils/runner.hpp"

namespace zelvo::installer {

std::optional<std::string> npmCommand() {
  for (const std::string candidate : {"npm"}) {
    if (candidate.starts_with('/')) {
      struct stat info {};
      if (::stat(candidate.c_str(), &info) == 0) return candidate;
    } else if (utils::CommandExists(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

bool npmPackageInstalled(const ContextPtr& context, const std::string& package) {
  std::optional<std::string> npm = npmCommand();
  if (!npm) return false;
  return utils::RunOutput(context, *npm, {"list", "-g", package, "--depth=0"}).status.has_value();
}

bool commandWorks(const ContextPtr& context, const std::string& command, const std::vector<std::string>& args) {
  return utils::RunVersionProbe(context, command, args).status.has_value();
}

}  // namespace zelvo::installer
