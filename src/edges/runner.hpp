// Running outside programs the way the commands need it: output relayed to
// two writers (the terminal, or the event stream), or captured and returned.
// Every run goes through the command's ProcessRunner, so a test answers it
// in-process.
#pragma once

#include <chrono>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "edges/process_runner.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"
#include "utils/process.hpp"

namespace zelvo::edges {

struct Runner {
  // Starts the programs; required for Run.
  ProcessRunnerPtr programs;
  // Where the child's standard output and standard error go, piece by piece
  // as they arrive; null discards the stream. Both may be the same writer.
  std::ostream* stdout = nullptr;
  std::ostream* stderr = nullptr;

  // Runs the program with the null device as input and waits for it. A name
  // beginning with "/" is used as it is; any other is looked up on the search
  // path and kept bare when not found (starting it then fails). Cancelling
  // the context kills the program. A non-zero exit is an error
  // ("exit status N").
  Result<void> Run(const ContextPtr& context, const std::string& name, const std::vector<std::string>& args) const;
};

Runner NewRunner(ProcessRunnerPtr programs, std::ostream* out, std::ostream* err);

struct RunOutputResult {
  // The captured standard output without surrounding white space, also when
  // the run failed.
  std::string output;
  // On failure with something on standard error: "<cause>: <trimmed stderr>",
  // with the cause kept.
  Result<void> status;
};

// Under sudo (root, with the account that ran sudo known), makes the spec
// start its program as that account, with its home as HOME; otherwise
// leaves it as it is. Programs run only to read something go this way:
// nothing they write on the side lands in root's home or belongs to root.
void RunAsInvokingUser(const ProcessRunner& programs, utils::ProcessSpec& spec);

// Whether running `name` would find a program: a path that names one, or a
// name the search path gives.
bool CommandExists(const ProcessRunner& programs, const std::string& name);

// Runs the program like Runner::Run with both streams captured, as the
// invoking user under sudo; a non-zero `time_limit` ends it when it runs
// longer.
RunOutputResult RunOutput(const ProcessRunner& programs, const ContextPtr& context, const std::string& name,
                          const std::vector<std::string>& args,
                          std::chrono::milliseconds time_limit = std::chrono::milliseconds{0});

// How long a program may take to print its version before it counts as not
// working: a hung `node -v` must not hang init, doctor or repair.
inline constexpr std::chrono::milliseconds kVersionProbeLimit{20'000};

// RunOutput for a version question (`node -v`, `claude --version`): the
// program and anything it started are ended after kVersionProbeLimit. Under
// sudo it runs as the invoking user too.
RunOutputResult RunVersionProbe(const ProcessRunner& programs, const ContextPtr& context, const std::string& name,
                                const std::vector<std::string>& args);

// The runs of RunOutput and RunVersionProbe as specs, for asking several
// programs at once with AskAll.
utils::ProcessSpec OutputQuestion(const ProcessRunner& programs, const ContextPtr& context, const std::string& name,
                                  const std::vector<std::string>& args,
                                  std::chrono::milliseconds time_limit = std::chrono::milliseconds{0});
utils::ProcessSpec VersionQuestion(const ProcessRunner& programs, const ContextPtr& context, const std::string& name,
                                   const std::vector<std::string>& args);

// Runs the questions side by side (ProcessRunner::RunAll) and returns each
// answer as RunOutput would, at its question's place.
std::vector<RunOutputResult> AskAll(const ProcessRunner& programs, std::span<const utils::ProcessSpec> questions);

}  // namespace zelvo::edges
