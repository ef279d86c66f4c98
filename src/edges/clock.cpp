/*
 * Supplies the real wall clock as one shared instance, created on first use and reused afterwards.
 */
#include "edges/clock.hpp"

namespace zelvo::edges {
namespace {

class SystemWallClock final : public Clock {
 public:
  utils::TimePoint Now() const override { return utils::Clock::now(); }
};

}  // namespace

ClockPtr SystemClock() {
  static const ClockPtr clock = std::make_shared<SystemWallClock>();
  return clock;
}

}  // namespace zelvo::edges
