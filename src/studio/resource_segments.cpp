/*
 * Splits a raw workspace target into segments first and unescapes each one afterwards, the order
 * that keeps an escaped slash inside its segment.
 */
#include "studio/resource_segments.hpp"

#include "cloud/path_escape.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::studio {

std::vector<std::string> ResourceSegments(std::string_view target) {
  constexpr std::string_view prefix = "/api/workspaces/";
  std::string_view path = target.substr(0, target.find('?'));
  if (!path.starts_with(prefix)) return {};
  path.remove_prefix(prefix.size());
  const auto first = path.find_first_not_of('/');
  // `/w1/members/` becomes `w1/members`; a path of slashes alone becomes empty.
  path = first == std::string_view::npos ? std::string_view{} : path.substr(first, path.find_last_not_of('/') - first + 1);
  std::vector<std::string> segments;
  // Runs at least once, so an empty path yields one empty segment, which SegmentValue then
  // refuses.
  while (true) {
    const auto slash = path.find('/');
    segments.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

std::optional<std::string> SegmentValue(std::string_view segment) {
  auto value = cloud::UnescapePathSegment(segment);
  if (!value || utils::IsBlank(*value)) return std::nullopt;
  return value;
}

}  // namespace zelvo::studio
