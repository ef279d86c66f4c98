/*
 * Turns a refused answer into an error that a person can read and a caller can inspect.
 * ParseAPIError cuts the body, chooses the message and keeps a JSON object as payload. ToError
 * attaches the whole record to an Error, from which StatusOf later recovers the status; the client
 * relies on that to recognise a 401.
 */
#include "cloud/api_error.hpp"

#include <fmt/format.h>

#include "cloud/text.hpp"
#include "utils/printable_text.hpp"

namespace zelvo::cloud {

std::string APIError::Text() const {
  if (message.empty()) return fmt::format("Zelvo Cloud retornou HTTP {}", status_code);
  return fmt::format("Zelvo Cloud retornou HTTP {}: {}", status_code, message);
}

Error APIError::ToError() const { return Error(Text()).WithPayload(*this); }

APIError ParseAPIError(int status_code, std::string_view body) {
  // The cut comes before parsing: a JSON object broken off in the middle no longer parses, so its
  // raw beginning becomes the message and the payload stays empty.
  if (body.size() > kMaxErrorBodyBytes) body = body.substr(0, kMaxErrorBodyBytes);
  APIError error;
  error.status_code = status_code;
  const std::string text = TrimSpace(body);
  if (text.empty()) return error;

  auto parsed = utils::ParseJSON(text);
  if (parsed && parsed->is_object()) {
    error.payload = *parsed;
    error.message = utils::PrintableLine(MessageFromPayload(error.payload));
  } else {
    error.message = utils::PrintableLine(text);
  }
  return error;
}

std::string MessageFromPayload(const utils::Json& payload) {
  if (!payload.is_object()) return "";
  if (auto message = payload.find("message"); message != payload.end()) {
    if (message->is_string()) return message->get<std::string>();
    if (message->is_array()) {
      std::string joined;
      // Blank parts add no separator: ["a", " ", "b"] gives "a; b".
      for (const auto& element : *message) {
        std::string part = TrimSpace(utils::FormatValue(element));
        if (part.empty()) continue;
        if (!joined.empty()) joined += "; ";
        joined += part;
      }
      return joined;
    }
  }
  if (auto error = payload.find("error"); error != payload.end() && error->is_string()) {
    return error->get<std::string>();
  }
  return "";
}

int StatusOf(const Error& error) {
  const APIError* api = PayloadOf<APIError>(error);
  // 0 stands for an error that carries no APIError, such as a failed connection.
  return api != nullptr ? api->status_code : 0;
}

}  // namespace zelvo::cloud
