// Test helpers of the utils tests, under the names they use.
#pragma once

#include "../support/scoped_env.hpp"

namespace zelvo::utils::testing {

using EnvOverride = zelvo::testing::ScopedEnv;
using zelvo::testing::TempFolder;

}  // namespace zelvo::utils::testing
