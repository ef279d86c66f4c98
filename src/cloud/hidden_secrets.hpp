// Secrets kept out of error texts. An error body may repeat the request
// (its Authorization header, the refresh token of a failed refresh), and
// error texts are shown, logged and handed to a runtime's model: every
// token of the session is replaced by "[oculto]" before they leave the
// client.
#pragma once

#include <initializer_list>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::cloud {

inline constexpr std::string_view kHiddenSecret = "[oculto]";

// `error` with every occurrence of each non-empty secret replaced, in its
// text and, for an APIError, in its message and payload. An error holding
// none is returned as it is.
Error HideSecrets(const Error& error, std::initializer_list<std::string_view> secrets);

}  // namespace zelvo::cloud
