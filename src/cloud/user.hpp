// The account holder as the service describes it.
#pragma once

#include <string>

#include "utils/json.hpp"

namespace zelvo::cloud {

struct User {
  std::string id;     // "id", always written
  std::string name;   // "name", left out when empty
  std::string email;  // "email", always written

  bool operator==(const User&) const = default;
};

void to_json(utils::OrderedJson& json, const User& user);
void DecodeValue(const utils::Json& value, User& user);

}  // namespace zelvo::cloud
