#include "edges/process_runner.hpp"

#include "utils/command_lookup.hpp"

namespace zelvo::edges {
namespace {

class SystemRunner final : public ProcessRunner {
 public:
  std::optional<std::string> Find(const std::string& name) const override { return utils::ResolveCommand(name); }
  utils::ProcessResult Run(const utils::ProcessSpec& spec) const override { return utils::RunProcess(spec); }
  Result<int> StartDetached(const utils::ProcessSpec& spec) const override { return utils::StartDetached(spec); }
};

}  // namespace

ProcessRunnerPtr SystemProcessRunner() {
  static const ProcessRunnerPtr runner = std::make_shared<SystemRunner>();
  return runner;
}

}  // namespace zelvo::edges
