/*
 * Masks given secrets in an error by searching its strings in place, walking JSON payloads
 * recursively, and builds a new error from the result.
 */
#include "cloud/hidden_secrets.hpp"

#include <string>

#include "cloud/api_error.hpp"

namespace zelvo::cloud {
namespace {

// Whether anything was replaced.
bool Hide(std::string& text, std::initializer_list<std::string_view> secrets) {
  bool hid = false;
  for (std::string_view secret : secrets) {
    // An empty text is found at every position, so the loop below would insert markers without
    // end.
    if (secret.empty()) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
      text.replace(at, secret.size(), kHiddenSecret);
      // The search goes on behind the marker; a secret that is itself part of the marker, such as
      // "o", would otherwise match again forever.
      at += kHiddenSecret.size();
      hid = true;
    }
  }
  return hid;
}

void HideIn(utils::Json& value, std::initializer_list<std::string_view> secrets) {
  if (value.is_string()) {
    Hide(value.get_ref<std::string&>(), secrets);
  } else if (value.is_structured()) {
    for (auto& member : value) HideIn(member, secrets);
  }
}

}  // namespace

Error HideSecrets(const Error& error, std::initializer_list<std::string_view> secrets) {
  if (const APIError* api = std::any_cast<APIError>(&error.payload())) {
    APIError hidden = *api;
    Hide(hidden.message, secrets);
    HideIn(hidden.payload, secrets);
    return hidden.ToError();
  }
  std::string text = error.message();
  if (!Hide(text, secrets)) return error;
  return Error(std::move(text), error.kind());
}

}  // namespace zelvo::cloud
