// Percent-encoding of identifiers placed in request paths and queries.
#pragma once

#include <string>
#include <string_view>

namespace zelvo::cloud {

// One path segment: everything but letters, digits and "-._~" is encoded,
// "/" included, so an identifier can never add segments.
std::string EscapePathSegment(std::string_view text);

// A query value, encoded the same way.
std::string EscapeQueryValue(std::string_view text);

}  // namespace zelvo::cloud
