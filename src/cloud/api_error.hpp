// The error of an answer whose status is not 2xx.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud {

// Only this much of an error body is read.
inline constexpr std::size_t kMaxErrorBodyBytes = 32768;

struct APIError {
  int status_code = 0;  // StatusCode
  // Taken from the body: see ParseAPIError.
  std::string message;
  // The body as a JSON object; empty when it was empty or not an object.
  utils::Json payload = utils::Json::object();

  // "Zelvo Cloud retornou HTTP %d: %s", or without ": %s" when the message
  // is empty.
  std::string Text() const;
  // An Error with that text carrying this record: PayloadOf<APIError>(error).
  Error ToError() const;
};

// Builds the error of one answer from its status and the first
// kMaxErrorBodyBytes bytes of its body (longer bodies are cut here). The
// message is the trimmed body, or, when the body is a JSON object, what
// MessageFromPayload finds in it. Invalid UTF-8 in a plain body becomes
// U+FFFD so the text can be shown.
APIError ParseAPIError(int status_code, std::string_view body);

// "message" as a text (also when empty); "message" as a list: its elements
// as plain texts, trimmed, blanks dropped, joined by "; "; else "error" as a
// text; else empty.
std::string MessageFromPayload(const utils::Json& payload);

// The status of an APIError inside `error` (through any wrapping), else 0.
int StatusOf(const Error& error);

}  // namespace zelvo::cloud
