// The cloud session: the tokens of one login and the API they belong to.
// Unrelated to the terminal session of package ui.
#pragma once

#include <string>

#include "cloud/user.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud {

// Usable when at least one token is not blank. Passed and returned by copy;
// operations that may refresh the tokens update the caller's copy.
struct Session {
  std::string base_url;       // BaseURL; "base_url"
  std::string access_token;   // AccessToken; "access_token"
  std::string refresh_token;  // RefreshToken; "refresh_token"
  std::string token_type;     // TokenType; "token_type": "Bearer" when the service gave none
  cloud::User user;           // "user"
  std::string updated_at;     // UpdatedAt; "updated_at": RFC 3339

  bool operator==(const Session&) const = default;
};

// The keys in the order above, `user` as a nested object.
void to_json(utils::OrderedJson& json, const Session& session);
void DecodeValue(const utils::Json& value, Session& session);

// True when the access or refresh token differs.
bool TokensDiffer(const Session& a, const Session& b);

}  // namespace zelvo::cloud
