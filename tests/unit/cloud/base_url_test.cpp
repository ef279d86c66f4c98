/*
 * Pins down how NormalizeBaseURL chooses an address and brings it into the form the client uses.
 * One test covers which source wins, the other the shaping; both pass an Environment value instead
 * of changing the variables of the test process.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/base_url.hpp"
#include "cloud_test_support.hpp"

namespace zelvo::cloud {
namespace {

TEST(NormalizeBaseURL, FallsBackToTheEnvironmentThenTheBuiltInAddress) {
  const edges::Environment unset;
  const std::string fallback = NormalizeBaseURL("", unset);
  EXPECT_TRUE(fallback.starts_with("https://")) << fallback;
  EXPECT_TRUE(fallback.ends_with("/api/v1")) << fallback;
  EXPECT_EQ(NormalizeBaseURL("   ", unset), fallback);
  EXPECT_EQ(DefaultBaseURL(), fallback);

  const edges::Environment set = unset.With("ZELVO_CLOUD_API_URL", "  localhost:8080  ");
  EXPECT_EQ(NormalizeBaseURL("", set), "https://localhost:8080/api/v1");
  EXPECT_EQ(NormalizeBaseURL("http://other:1/x", set), "http://other:1/x") << "an explicit address wins";
}

TEST(NormalizeBaseURL, ShapesAddresses) {
  struct Case {
    std::string raw, want;
  };
  // A missing scheme becomes https, and an empty path or a lone slash becomes /api/v1. Any other
  // path is kept without its trailing slashes, and the query and fragment are dropped, so
  // "/base///?page=2&x=1#top" ends as "/base".
  const std::vector<Case> cases = {
      {"api.example.com", "https://api.example.com/api/v1"},
      {"api.example.com:8443", "https://api.example.com:8443/api/v1"},
      {"https://api.example.com", "https://api.example.com/api/v1"},
      {"https://api.example.com/", "https://api.example.com/api/v1"},
      {"http://127.0.0.1:9000/api/v1", "http://127.0.0.1:9000/api/v1"},
      {"  https://api.example.com/base///?page=2&x=1#top  ", "https://api.example.com/base"},
      {"https://api.example.com/?q=1#f", "https://api.example.com/api/v1"},
      {"https://api.example.com/custom/v2/", "https://api.example.com/custom/v2"},
      // Not a URL with a host: only the trailing slashes go.
      {"https://", "https:"},
      {"http://exa mple.com/x//", "http://exa mple.com/x"},
      {"file:///tmp/api//", "file:///tmp/api"},
  };
  for (const auto& test : cases) EXPECT_EQ(NormalizeBaseURL(test.raw, edges::Environment()), test.want) << test.raw;
}

}  // namespace
}  // namespace zelvo::cloud
