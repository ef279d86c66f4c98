#include "cloud/session.hpp"

#include "cloud/answer_limits.hpp"
#include "cloud/record_fields.hpp"

namespace zelvo::cloud {
namespace {

constexpr auto kSessionFields = std::tuple{
    Always("base_url", &Session::BaseURL),
    Always("access_token", &Session::AccessToken),
    Always("refresh_token", &Session::RefreshToken),
    Always("token_type", &Session::TokenType),
    Always("user", &Session::User),
    Always("updated_at", &Session::UpdatedAt),
};

}  // namespace

void to_json(utils::OrderedJson& json, const Session& session) { json = EncodeRecord(session, kSessionFields); }

void DecodeValue(const utils::Json& value, Session& session) {
  DecodeRecord(value, "sessão", session, kSessionFields, kMaxShortText);
}

bool TokensDiffer(const Session& a, const Session& b) {
  return a.AccessToken != b.AccessToken || a.RefreshToken != b.RefreshToken;
}

}  // namespace zelvo::cloud
