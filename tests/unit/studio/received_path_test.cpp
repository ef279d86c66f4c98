#include "studio/received_path.hpp"

#include <cstdlib>

#include <gtest/gtest.h>


namespace zelvo::studio {
namespace {

TEST(ExpandReceivedPath, TildeOnlyAndNoEnvironment) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(ExpandReceivedPath("~").value_or("?"), std::string(home));
  EXPECT_EQ(ExpandReceivedPath(" ~/notas/../vault ").value_or("?"), std::string(home) + "/vault");
  EXPECT_EQ(ExpandReceivedPath("/a/~b").value_or("?"), "/a/~b");
  EXPECT_EQ(ExpandReceivedPath("/preço R$ 10").value_or("?"), "/preço R$ 10");
  for (const char* reference : {"$HOME", "/x/$HOME/y", "/x/${HOME}", "~/$ZELVO_CLOUD_SESSION_FILE", "/x/$1"}) {
    auto expanded = ExpandReceivedPath(reference);
    ASSERT_FALSE(expanded.has_value()) << reference;
    EXPECT_EQ(expanded.error().message().find(home), std::string::npos) << expanded.error().message();
  }
  EXPECT_FALSE(ExpandReceivedPath("  ").has_value());
}

}  // namespace
}  // namespace zelvo::studio
