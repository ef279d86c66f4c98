// Reading what a caller sent: a JSON object of bounded size whose members
// have the expected types, or a clear 400/413 that says which one is wrong.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud_service {

// 413 when the body is larger than `max_bytes`, 400 when it is not a JSON
// object (an empty body is an empty object).
Result<utils::Json> ParseRequestBody(std::string_view body, std::size_t max_bytes);

// A text member: absent or null is empty; any other type is a 400 naming it.
Result<std::string> TextMember(const utils::Json& object, const char* key);
// An integer member: absent or null is 0; fractions and other types are a 400.
Result<long long> IntegerMember(const utils::Json& object, const char* key);
// A list member: absent or null is an empty list; another type is a 400.
Result<utils::Json> ListMember(const utils::Json& object, const char* key);

// The token of an "Authorization: Bearer <token>" header (or the bare token).
std::string_view BearerToken(std::string_view authorization);

}  // namespace zelvo::cloud_service
