// Everything a command reaches outside the process's own logic, built once
// by the command shell and handed to every command: the cancellation root,
// programs, the network, the clock, the environment and the standard
// streams. A test builds one of fakes and runs a command in-process.
#pragma once

#include <istream>
#include <ostream>

#include "cloud/access.hpp"
#include "edges/clock.hpp"
#include "edges/engine_edges.hpp"
#include "edges/environment.hpp"
#include "edges/http_transport.hpp"
#include "edges/process_runner.hpp"
#include "utils/context.hpp"

namespace zelvo::cmd {

struct Edges {
  // Cancelled by SIGINT or SIGTERM in the real shell.
  ContextPtr context;
  edges::ProcessRunnerPtr runner;
  edges::HttpTransportPtr transport;
  edges::ClockPtr clock;
  // Read once when the command starts.
  edges::Environment environment;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;

  // What the cloud package reaches through.
  cloud::Access Cloud() const { return cloud::Access{environment, transport, clock}; }
  // What the engines below the commands reach through.
  edges::EngineEdges Engine() const { return edges::EngineEdges{runner, clock, environment}; }
};

// The real edges: the root context, utils/process, libcurl (loaded on the
// first request), the system clock, the environment as it is now and the
// standard streams.
Edges ProcessEdges();

}  // namespace zelvo::cmd
