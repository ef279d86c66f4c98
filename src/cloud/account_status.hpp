// What the status operations report about the stored login.
#pragma once

#include <string>

#include "cloud/user.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud {

struct AccountStatus {
  bool authenticated = false;  // "authenticated": the service confirmed the session
  std::string base_url;        // BaseURL; "base_url"
  cloud::User user;            // "user": always written
  std::string message;         // "message", left out when empty: why it is not confirmed
  std::string session_path;    // SessionPath; "session_path", left out when empty
};

void to_json(utils::OrderedJson& json, const AccountStatus& status);

}  // namespace zelvo::cloud
