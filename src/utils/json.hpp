// JSON helpers on nlohmann-json: dumping never throws (invalid UTF-8 in user
// content becomes U+FFFD), parsing returns a Result, and %v of an object.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "utils/error.hpp"

namespace zelvo::utils {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Indented by `indent` spaces (or compact with -1); no trailing line feed.
std::string DumpJSON(const Json& value, int indent = -1);
std::string DumpJSON(const OrderedJson& value, int indent = -1);
// The file form: indented by two spaces, followed by one line feed.
std::string DumpJSONFile(const Json& value);
std::string DumpJSONFile(const OrderedJson& value);

// Parses a JSON text; the error text is the parser's description.
Result<Json> ParseJSON(std::string_view text);
Result<OrderedJson> ParseOrderedJSON(std::string_view text);

// The plain form of a value as "%v" prints it: texts bare, objects as
// map[key:value key:value] in ascending key order, lists as [a b].
std::string FormatValue(const Json& value);

}  // namespace zelvo::utils
