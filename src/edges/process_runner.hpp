// Finding and starting programs, behind an interface: the real runner is
// utils/process (the one place zelvo starts programs) and the search path;
// a test answers in-process.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "utils/error.hpp"
#include "utils/process.hpp"

namespace zelvo::edges {

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // The program running `name` would start (utils::ResolveCommand: a name
  // with "/" as it is, any other on the search path); nullopt when none.
  virtual std::optional<std::string> Find(const std::string& name) const = 0;
  // Runs the program and waits for it (utils::RunProcess).
  virtual utils::ProcessResult Run(const utils::ProcessSpec& spec) const = 0;
  // Runs the programs side by side and waits for them all
  // (utils::RunProcesses); each result at its spec's place. By default they
  // run one after the other through Run.
  virtual std::vector<utils::ProcessResult> RunAll(std::span<const utils::ProcessSpec> specs) const;
  // Starts a program that outlives the command (utils::StartDetached).
  virtual Result<int> StartDetached(const utils::ProcessSpec& spec) const = 0;
};

using ProcessRunnerPtr = std::shared_ptr<const ProcessRunner>;

// utils::ResolveCommand, utils::RunProcess and utils::StartDetached.
ProcessRunnerPtr SystemProcessRunner();

}  // namespace zelvo::edges
