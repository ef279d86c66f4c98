// The bridge's workspace resources are addressed by the raw request target
// (before percent-decoding), so an id holding an escaped "/" stays one
// segment instead of adding one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::studio {

// The segments of the raw target below "/api/workspaces/", the query left
// out and slashes at both ends trimmed; empty when the raw target does not
// start with that prefix (a percent-encoded prefix, which only the decoded
// path matched), so the caller can refuse it.
std::vector<std::string> ResourceSegments(std::string_view target);

// The unescaped segment, or nothing when it cannot be unescaped or is blank.
std::optional<std::string> SegmentValue(std::string_view segment);

}  // namespace zelvo::studio
