#include "cloud/access.hpp"

namespace zelvo::cloud {

utils::TimePoint Access::Now() const { return (clock ? clock : edges::SystemClock())->Now(); }

Access Access::FromProcess() { return Access{edges::Environment::FromProcess(), edges::CurlTransport()}; }

}  // namespace zelvo::cloud
