// Edges of fakes for running a command in-process: a transport answered by
// the test, a runner that records what it was asked to start and answers
// for the programs the test installs, a fixed clock,
// an environment of the test's own and string streams.
#pragma once

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "../support/fake_http_transport.hpp"
#include "../support/fake_process_runner.hpp"
#include "../support/fixed_clock.hpp"
#include "cmd/edges.hpp"

namespace zelvo::testing {

struct FakeEdges {
  using Edges = cmd::Edges;

  explicit FakeEdges(FakeHttpTransport::Handler handler, edges::Environment env = {})
      : transport(std::make_shared<FakeHttpTransport>(std::move(handler))),
        environment(std::move(env)) {}

  Edges Get() {
    return Edges{
        .context = context,
        .runner = runner,
        .transport = transport,
        .clock = clock,
        .environment = environment,
        .in = in,
        .out = out,
        .err = err,
    };
  }

  ContextPtr context = Context::Background();
  std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
  std::shared_ptr<FakeHttpTransport> transport;
  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(utils::TimePoint{});
  edges::Environment environment;
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
};

}  // namespace zelvo::testing
