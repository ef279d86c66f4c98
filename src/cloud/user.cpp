#include "cloud/user.hpp"

#include "cloud/json_decode.hpp"

namespace zelvo::cloud {

void to_json(utils::OrderedJson& json, const User& user) {
  json = utils::OrderedJson::object();
  json["id"] = user.ID;
  if (!user.Name.empty()) json["name"] = user.Name;
  json["email"] = user.Email;
}

void DecodeValue(const utils::Json& value, User& user) {
  FieldReader reader(value, "user");
  reader.Text("id", user.ID);
  reader.Text("name", user.Name);
  reader.Text("email", user.Email);
}

}  // namespace zelvo::cloud
