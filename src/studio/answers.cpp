/*
 * Fills in HTTP responses for the bridge. Both JSON overloads dump their value and meet in
 * WriteJSONText, which escapes the text and adds the line feed; errors are plain text and skip the
 * escaping.
 */
#include "studio/answers.hpp"

namespace zelvo::studio {
namespace {

void WriteJSONText(http::Response& response, std::string text) {
  response.status = 200;
  std::string body = EscapedJSONText(std::move(text));
  body += '\n';
  response.SetContent(std::move(body), "application/json; charset=utf-8");
}

}  // namespace

std::string EscapedJSONText(std::string text) {
  // These characters appear in JSON text only inside strings, where the
  // escape means the same character.
  std::string out;
  // Only a first guess: each escaped character grows from one byte to six, so "<b>" ends up as 13.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so they pass through whole.
      default: out += c;
    }
  }
  return out;
}

void WriteJSON(http::Response& response, const utils::OrderedJson& value) {
  WriteJSONText(response, utils::DumpJSON(value));
}

void WriteJSON(http::Response& response, const utils::Json& value) {
  WriteJSONText(response, utils::DumpJSON(value));
}

void WriteError(http::Response& response, int status, std::string_view message) {
  response.status = status;
  response.SetHeader("X-Content-Type-Options", "nosniff");
  std::string body(message);
  body += '\n';
  response.SetContent(std::move(body), "text/plain; charset=utf-8");
}

}  // namespace zelvo::studio
