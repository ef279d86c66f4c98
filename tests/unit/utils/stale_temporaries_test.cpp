#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "utils/files.hpp"
#include "../support/files.hpp"
#include "../support/scoped_env.hpp"

namespace zelvo::utils {
namespace {

// A rerun right after a kill starts within the second the killed run left its
// temporary file in: the age is compared to the nanosecond, not the second.
TEST(StaleTemporaries, ALeftoverFromEarlierInTheSameSecondGoes) {
  zelvo::testing::TempFolder folder("stale-same-second");
  zelvo::testing::WriteAll(folder / ".zelvo-tmp-k1LLed", "metade");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto rerun_start = std::chrono::system_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  zelvo::testing::WriteAll(folder / ".zelvo-tmp-n0wRun", "desta execução");
  auto removed = RemoveStaleTemporaries(folder.path(), rerun_start);
  ASSERT_TRUE(removed) << removed.error().message();
  EXPECT_EQ(*removed, 1);
  EXPECT_FALSE(std::filesystem::exists(folder / ".zelvo-tmp-k1LLed"));
  EXPECT_TRUE(std::filesystem::exists(folder / ".zelvo-tmp-n0wRun"));
}

}  // namespace
}  // namespace zelvo::utils
