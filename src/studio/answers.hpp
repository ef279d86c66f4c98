// How the bridge answers: JSON values on success, plain text on failure.
#pragma once

#include <string>
#include <string_view>

#include "http/http_exchange.hpp"
#include "utils/json.hpp"

namespace zelvo::studio {

// Status 200, compact JSON plus one line feed, with <, > and & escaped so
// that no answer can be read as markup.
void WriteJSON(http::Response& response, const utils::OrderedJson& value);
void WriteJSON(http::Response& response, const utils::Json& value);

// The status, the message plus one line feed, as plain text that browsers
// must not sniff.
void WriteError(http::Response& response, int status, std::string_view message);

// The compact JSON text with <, > and & written as \u003c, \u003e, \u0026.
std::string EscapedJSONText(std::string text);

}  // namespace zelvo::studio
