/*
 * Connects the ProcessRunner interface to the process functions of utils. A runner that overrides
 * just the pure virtual methods still gets a working RunAll, built on its own Run.
 */
#include "edges/process_runner.hpp"

#include "utils/command_lookup.hpp"

namespace zelvo::edges {
namespace {

class SystemRunner final : public ProcessRunner {
 public:
  std::optional<std::string> Find(const std::string& name) const override { return utils::ResolveCommand(name); }
  utils::ProcessResult Run(const utils::ProcessSpec& spec) const override { return utils::RunProcess(spec); }
  std::vector<utils::ProcessResult> RunAll(std::span<const utils::ProcessSpec> specs) const override {
    return utils::RunProcesses(specs);
  }
  Result<int> StartDetached(const utils::ProcessSpec& spec) const override { return utils::StartDetached(spec); }
};

}  // namespace

std::vector<utils::ProcessResult> ProcessRunner::RunAll(std::span<const utils::ProcessSpec> specs) const {
  std::vector<utils::ProcessResult> results;
  results.reserve(specs.size());
  // Results are added in spec order, so result 2 belongs to spec 2. A failed status does not stop
  // the runs after it.
  for (const utils::ProcessSpec& spec : specs) results.push_back(Run(spec));
  return results;
}

ProcessRunnerPtr SystemProcessRunner() {
  static const ProcessRunnerPtr runner = std::make_shared<SystemRunner>();
  return runner;
}

}  // namespace zelvo::edges
