// What the cloud package reaches outside of itself: the environment it reads
// (the service's address, the session file's place), the HTTP transport
// its requests go through and the clock that dates a stored session. A
// command hands in its own; a test, fakes.
#pragma once

#include "edges/clock.hpp"
#include "edges/environment.hpp"
#include "edges/http_transport.hpp"

namespace zelvo::cloud {

struct Access {
  edges::Environment environment;
  edges::HttpTransportPtr transport;
  edges::ClockPtr clock = edges::SystemClock();

  // The clock's time; the system's when no clock was given.
  utils::TimePoint Now() const;
};

}  // namespace zelvo::cloud
