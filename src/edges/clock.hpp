// The wall clock a command reads, behind an interface so a test can fix it.
#pragma once

#include <memory>

#include "utils/time_format.hpp"

namespace zelvo::edges {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual utils::TimePoint Now() const = 0;
};

using ClockPtr = std::shared_ptr<const Clock>;

// The system's clock.
ClockPtr SystemClock();

}  // namespace zelvo::edges
