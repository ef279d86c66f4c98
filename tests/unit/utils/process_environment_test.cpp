#include "utils/process_environment.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "env_override.hpp"

namespace zelvo::utils {
namespace {

using testing::EnvOverride;

// Unset and empty read alike; only TrimmedEnvironment drops the blanks, and
// GetEnvironment still tells an unset variable from an empty one.
TEST(ProcessEnvironment, ReadersOfOneVariable) {
  struct Case {
    std::optional<std::string> value;
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "", ""},
      {"", "", ""},
      {" \t ", " \t ", ""},
      {"  /tmp/a b  ", "  /tmp/a b  ", "/tmp/a b"},
  };
  for (const Case& c : cases) {
    EnvOverride variable("ZELVO_TEST_READER", c.value);
    EXPECT_EQ(EnvironmentText("ZELVO_TEST_READER"), c.text);
    EXPECT_EQ(TrimmedEnvironment("ZELVO_TEST_READER"), c.trimmed);
    EXPECT_EQ(GetEnvironment("ZELVO_TEST_READER"), c.value);
  }
}

}  // namespace
}  // namespace zelvo::utils
