// A clock that always says the same time.
#pragma once

#include "edges/clock.hpp"

namespace zelvo::testing {

class FixedClock final : public edges::Clock {
 public:
  explicit FixedClock(utils::TimePoint now) : now_(now) {}
  utils::TimePoint Now() const override { return now_; }

 private:
  utils::TimePoint now_;
};

}  // namespace zelvo::testing
