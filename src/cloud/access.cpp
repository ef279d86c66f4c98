/*
 * Reads the time through the supplied clock, tolerating a null one.
 */
#include "cloud/access.hpp"

namespace zelvo::cloud {

utils::TimePoint Access::Now() const { return (clock ? clock : edges::SystemClock())->Now(); }

}  // namespace zelvo::cloud
