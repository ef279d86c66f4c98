// Percent-encoding of identifiers placed in request paths and queries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvo::cloud {

// One path segment: everything but letters, digits and "-._~" is encoded,
// "/" included, so an identifier can never add segments.
std::string EscapePathSegment(std::string_view text);

// A query value, encoded the same way.
std::string EscapeQueryValue(std::string_view text);

// The reverse of EscapePathSegment for a segment that arrived in a request
// path: "%XX" becomes its byte; a "%" without two hexadecimal digits after it
// is an error. "+" stays a plus sign.
std::optional<std::string> UnescapePathSegment(std::string_view text);

}  // namespace zelvo::cloud
