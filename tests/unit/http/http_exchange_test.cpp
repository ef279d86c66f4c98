/*
 * Checks that a request target loses its query, that valid percent escapes are decoded and that
 * malformed ones stay as written.
 */
#include "http/http_exchange.hpp"

#include <gtest/gtest.h>

namespace zelvo::http {
namespace {

TEST(DecodedPath, QueryCutAndEscapesDecoded) {
  EXPECT_EQ(DecodedPath("/api/%6fpen?x=%20"), "/api/open");
  EXPECT_EQ(DecodedPath("/a%2Fb"), "/a/b");
  EXPECT_EQ(DecodedPath("/a%zz%4"), "/a%zz%4");
  EXPECT_EQ(DecodedPath("/"), "/");
}

}  // namespace
}  // namespace zelvo::http
