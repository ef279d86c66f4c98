/*
 * Checks that ExpandReceivedPath replaces a leading tilde with HOME, normalises the path and
 * refuses references to environment variables instead of expanding them.
 */
#include "studio/received_path.hpp"

#include <gtest/gtest.h>

namespace zelvo::studio {
namespace {

TEST(ExpandReceivedPath, TildeOnlyAndNoEnvironment) {
  const std::string home = "/home/bridge-ana";
  const edges::Environment environment(
      edges::Environment::Variables{{"HOME", home}, {"ZELVO_CLOUD_SESSION_FILE", "/segredo/sessao.json"}});
  EXPECT_EQ(ExpandReceivedPath(environment, "~").value_or("?"), home);
  EXPECT_EQ(ExpandReceivedPath(environment, " ~/notas/../vault ").value_or("?"), home + "/vault");
  EXPECT_EQ(ExpandReceivedPath(environment, "/a/~b").value_or("?"), "/a/~b");
  // A dollar sign followed by a space names no variable, so it stays as ordinary text.
  EXPECT_EQ(ExpandReceivedPath(environment, "/preço R$ 10").value_or("?"), "/preço R$ 10");
  for (const char* reference : {"$HOME", "/x/$HOME/y", "/x/${HOME}", "~/$ZELVO_CLOUD_SESSION_FILE", "/x/$1"}) {
    auto expanded = ExpandReceivedPath(environment, reference);
    ASSERT_FALSE(expanded.has_value()) << reference;
    // The refusal may reach the sender of the path, so it must reveal neither the home folder nor
    // the value of the variable.
    EXPECT_EQ(expanded.error().message().find(home), std::string::npos) << expanded.error().message();
    EXPECT_EQ(expanded.error().message().find("segredo"), std::string::npos) << expanded.error().message();
  }
  EXPECT_FALSE(ExpandReceivedPath(environment, "  ").has_value());
}

}  // namespace
}  // namespace zelvo::studio
