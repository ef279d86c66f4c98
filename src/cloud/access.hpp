// What the cloud package reaches outside of itself: the environment it reads
// (the service's address, the session file's place) and the HTTP transport
// its requests go through. A command hands in its own; a test, fakes.
#pragma once

#include "edges/environment.hpp"
#include "edges/http_transport.hpp"

namespace zelvo::cloud {

struct Access {
  edges::Environment environment;
  edges::HttpTransportPtr transport;

  // The process environment as it is now, and libcurl.
  static Access FromProcess();
};

}  // namespace zelvo::cloud
