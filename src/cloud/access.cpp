#include "cloud/access.hpp"

namespace zelvo::cloud {

Access Access::FromProcess() { return Access{edges::Environment::FromProcess(), edges::CurlTransport()}; }

}  // namespace zelvo::cloud
