/*
 * Checks the environment snapshot: the variables are taken once from the process or handed over as
 * a map, and reads then go to that snapshot. Get keeps an unset name apart from an empty value,
 * while Text gives an empty string for an unset one. With derives a changed copy.
 */
#include "edges/environment.hpp"

#include <gtest/gtest.h>

#include "../support/scoped_env.hpp"

namespace zelvo::edges {
namespace {

TEST(Environment, IsReadOnceAndLaterChangesAreNotSeen) {
  zelvo::testing::ScopedEnv set("ZELVO_EDGES_TEST", "  valor com=igual  ");
  zelvo::testing::ScopedEnv unset("ZELVO_EDGES_UNSET", std::nullopt);
  // Both overrides must stand before this capture. The one in the block below comes after it, so
  // reading "outro" there would mean Get still asks the live process.
  const Environment environment = Environment::FromProcess();
  {
    zelvo::testing::ScopedEnv changed("ZELVO_EDGES_TEST", "outro");
    EXPECT_EQ(environment.Get("ZELVO_EDGES_TEST"), "  valor com=igual  ");
  }
  EXPECT_EQ(environment.Text("ZELVO_EDGES_TEST"), "  valor com=igual  ");
  EXPECT_EQ(environment.Trimmed("ZELVO_EDGES_TEST"), "valor com=igual");
  EXPECT_EQ(environment.Get("ZELVO_EDGES_UNSET"), std::nullopt);
  EXPECT_EQ(environment.Text("ZELVO_EDGES_UNSET"), "");
}

TEST(Environment, SetAndEmptyAreTold) {
  const Environment environment(Environment::Variables{{"VAZIA", ""}, {"BRANCA", " \t "}});
  EXPECT_EQ(environment.Get("VAZIA"), "");
  EXPECT_EQ(environment.Trimmed("BRANCA"), "");
  EXPECT_EQ(Environment().Get("VAZIA"), std::nullopt);
}

TEST(Environment, WithLeavesTheOriginalAsItWas) {
  const Environment original(Environment::Variables{{"A", "1"}, {"B", "2"}});
  const Environment changed = original.With("A", "9").With("B", std::nullopt).With("C", "3");
  EXPECT_EQ(original.Get("A"), "1");
  EXPECT_EQ(original.Get("B"), "2");
  EXPECT_EQ(original.Get("C"), std::nullopt);
  EXPECT_EQ(changed.Get("A"), "9");
  EXPECT_EQ(changed.Get("B"), std::nullopt);
  EXPECT_EQ(changed.Get("C"), "3");
}

}  // namespace
}  // namespace zelvo::edges
