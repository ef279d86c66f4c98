/*
 * Gathers the process-wide edges into one value. Its stream members are references, so copies of
 * it share std::cin, std::cout and std::cerr.
 */
#include "cmd/edges.hpp"

#include <iostream>

#include "cmd/root_context.hpp"

namespace zelvo::cmd {

Edges ProcessEdges() {
  return Edges{
      .context = RootContext(),
      .runner = edges::SystemProcessRunner(),
      .transport = edges::CurlTransport(),
      .clock = edges::SystemClock(),
      .environment = edges::Environment::FromProcess(),
      .in = std::cin,
      .out = std::cout,
      .err = std::cerr,
  };
}

}  // namespace zelvo::cmd
