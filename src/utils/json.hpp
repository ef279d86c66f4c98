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

// Nesting deeper than this is refused: no file or answer of ours comes close,
// and deeper values only serve to exhaust the stack of whoever walks them.
inline constexpr std::size_t kMaxJSONDepth = 256;

// Parses a JSON text coming from outside (a file, an answer). Never throws:
// a syntax error, a number out of range or nesting deeper than kMaxJSONDepth
// fails with "linha L, coluna C: <motivo>" in Portuguese; callers prefix it
// with the file or service the text came from. With `allow_trailing`, text
// after the first value is ignored.
Result<Json> ParseJSON(std::string_view text, bool allow_trailing = false);

// The kind of a ParseJSON failure on a number too large for a double (1e400):
// the text is JSON, only not representable here.
inline const Error ErrJSONNumberOutOfRange = Sentinel("json.number_out_of_range", "número fora do intervalo");

// ParseJSON that also refuses a text holding more than `max_values` values
// (object keys included), counted while parsing: a parsed value costs tens
// of times its text, so an answer's bytes alone do not bound its memory.
Result<Json> ParseJSONWithin(std::string_view text, std::size_t max_values, bool allow_trailing = false);
Result<OrderedJson> ParseOrderedJSON(std::string_view text);

// The plain form of a value as "%v" prints it: texts bare, objects as
// map[key:value key:value] in ascending key order, lists as [a b].
std::string FormatValue(const Json& value);

}  // namespace zelvo::utils
