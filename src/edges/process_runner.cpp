#include "edges/process_runner.hpp"

namespace zelvo::edges {
namespace {

class SystemRunner final : public ProcessRunner {
 public:
  utils::ProcessResult Run(const utils::ProcessSpec& spec) const override { return utils::RunProcess(spec); }
  Result<int> StartDetached(const utils::ProcessSpec& spec) const override { return utils::StartDetached(spec); }
};

}  // namespace

ProcessRunnerPtr SystemProcessRunner() {
  static const ProcessRunnerPtr runner = std::make_shared<SystemRunner>();
  return runner;
}

}  // namespace zelvo::edges
