/*
 * Checks how a raw request target is cut into segments, and how SegmentValue then decodes one of
 * them.
 */
#include "studio/resource_segments.hpp"

#include <gtest/gtest.h>

namespace zelvo::studio {
namespace {

using Segments = std::vector<std::string>;

// Splitting comes before decoding, so ws%2F1 stays one segment. The query is cut off first, and
// outer slashes are dropped while an empty inner segment is kept.
TEST(ResourceSegments, SplitsTheRawTargetBelowThePrefix) {
  const std::vector<std::pair<std::string, Segments>> cases = {
      {"/api/workspaces/ws-1", {"ws-1"}},
      {"/api/workspaces/ws-1/members/u-2?x=/a/b", {"ws-1", "members", "u-2"}},
      {"/api/workspaces///ws-1/files//", {"ws-1", "files"}},
      {"/api/workspaces/ws%2F1/sync/logs", {"ws%2F1", "sync", "logs"}},
      {"/api/workspaces/a//b", {"a", "", "b"}},
      {"/api/workspaces/", {""}},
      // Only the decoded path matched: refused, never cut at the wrong place.
      {"/api/%77orkspaces/ws-1", {}},
      {"/api", {}},
      {"", {}},
  };
  for (const auto& [target, expected] : cases) EXPECT_EQ(ResourceSegments(target), expected) << target;
}

TEST(SegmentValue, UnescapesOrRefuses) {
  EXPECT_EQ(SegmentValue("ws%2F1"), "ws/1");
  EXPECT_EQ(SegmentValue("a+b"), "a+b");
  // An escaped space decodes to a blank value, refused like an empty one.
  for (const char* refused : {"", "%20", "%2", "%zz"}) EXPECT_EQ(SegmentValue(refused), std::nullopt) << refused;
}

}  // namespace
}  // namespace zelvo::studio
