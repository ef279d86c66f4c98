#include "cloud/session.hpp"

#include "cloud/json_decode.hpp"

namespace zelvo::cloud {

void to_json(utils::OrderedJson& json, const Session& session) {
  json = utils::OrderedJson{
      {"base_url", session.BaseURL},         {"access_token", session.AccessToken},
      {"refresh_token", session.RefreshToken}, {"token_type", session.TokenType},
      {"user", session.User},                {"updated_at", session.UpdatedAt},
  };
}

void DecodeValue(const utils::Json& value, Session& session) {
  FieldReader reader(value, "sessão");
  reader.Text("base_url", session.BaseURL);
  reader.Text("access_token", session.AccessToken);
  reader.Text("refresh_token", session.RefreshToken);
  reader.Text("token_type", session.TokenType);
  reader.Record("user", session.User);
  reader.Text("updated_at", session.UpdatedAt);
}

bool TokensDiffer(const Session& a, const Session& b) {
  return a.AccessToken != b.AccessToken || a.RefreshToken != b.RefreshToken;
}

}  // namespace zelvo::cloud
