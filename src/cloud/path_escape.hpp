// Percent-encoding of identifiers placed in request paths and queries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::cloud {

// One path segment: everything but letters, digits and "-_~" is encoded,
// "/" and "." included, so an identifier can never add segments nor read as
// "." or ".." to anything that tidies paths.
std::string EscapePathSegment(std::string_view text);

// An identifier the service gave or the user typed (a workspace, member or
// agent), made one path segment. Refused before any request when it is
// empty, "." or "..", or holds a control character: such a value can only
// name some other resource. `what` names the identifier in the Portuguese
// message ("workspace", "membro", "agente").
Result<std::string> IdentifierSegment(std::string_view id, std::string_view what);

// A query value, encoded the same way.
std::string EscapeQueryValue(std::string_view text);

// The reverse of EscapePathSegment for a segment that arrived in a request
// path: "%XX" becomes its byte; a "%" without two hexadecimal digits after it
// is an error. "+" stays a plus sign.
std::optional<std::string> UnescapePathSegment(std::string_view text);

}  // namespace zelvo::cloud
