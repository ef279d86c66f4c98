// The bridge's workspace route splitter, on raw request targets: it never
// throws; a target under "/api/workspaces/" splits into segments without "/"
// or "?" that join back into its path (slashes at both ends trimmed); and
// an id and a member escaped into a target come back whole, however many
// "/", "%" or "?" they hold.
#include <string>

#include "cloud/path_escape.hpp"
#include "fuzz_input.hpp"
#include "studio/resource_segments.hpp"
#include "utils/trim_space.hpp"

namespace {

using zelvo::fuzz::Require;

void CheckSplit(std::string_view target) {
  const auto segments = zelvo::studio::ResourceSegments(target);
  std::string_view path = target.substr(0, target.find('?'));
  if (!path.starts_with("/api/workspaces/")) {
    Require(segments.empty(), "a target outside the prefix yields no segments", target);
    return;
  }
  Require(!segments.empty(), "a target under the prefix yields a segment", target);
  std::string joined;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    Require(segments[i].find_first_of("/?") == std::string::npos, "a segment holds no \"/\" or \"?\"", target);
    joined += (i == 0 ? "" : "/") + segments[i];
  }
  path.remove_prefix(std::string_view("/api/workspaces/").size());
  const auto first = path.find_first_not_of('/');
  const std::string_view trimmed =
      first == std::string_view::npos ? std::string_view{} : path.substr(first, path.find_last_not_of('/') - first + 1);
  Require(joined == trimmed, "the segments join back into the path", target);
}

void CheckRoundTrip(std::string_view id, std::string_view member, std::string_view query) {
  const std::string target = "/api/workspaces/" + zelvo::cloud::EscapePathSegment(id) + "/members/" +
                             zelvo::cloud::EscapePathSegment(member) + "?" + std::string(query);
  const auto segments = zelvo::studio::ResourceSegments(target);
  if (id.empty() || member.empty()) return;  // an empty segment is trimmed or kept empty, never invented
  Require(segments.size() == 3 && segments[1] == "members", "an escaped id and member stay one segment each", target);
  const auto id_back = zelvo::studio::SegmentValue(segments[0]);
  const auto member_back = zelvo::studio::SegmentValue(segments[2]);
  Require(zelvo::utils::IsBlank(id) ? !id_back : id_back == std::string(id), "an escaped id comes back whole", target);
  Require(zelvo::utils::IsBlank(member) ? !member_back : member_back == std::string(member),
          "an escaped member comes back whole", target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = zelvo::fuzz::AsText(data, size);
  CheckSplit(input);
  const auto parts = zelvo::fuzz::SplitInput(input, 3);
  CheckRoundTrip(parts[0], parts[1], parts[2]);
  return 0;
}
