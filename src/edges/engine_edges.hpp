// What an engine below the commands (the bootstrap run, the studio bridge)
// reaches outside the process: programs, the clock and the environment the
// command read at start. The command hands down its own, so a test runs the
// engine on fakes.
#pragma once

#include "edges/clock.hpp"
#include "edges/environment.hpp"
#include "edges/process_runner.hpp"

namespace zelvo::edges {

struct EngineEdges {
  ProcessRunnerPtr runner;
  ClockPtr clock;
  Environment environment;
};

}  // namespace zelvo::edges
