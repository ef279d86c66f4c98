/*
 * Maps a Session to and from JSON through one field table shared by both directions, and compares
 * the tokens of two sessions.
 */
#include "cloud/session.hpp"

#include "cloud/answer_limits.hpp"
#include "cloud/record_fields.hpp"

namespace zelvo::cloud {
namespace {

constexpr auto kSessionFields = std::tuple{
    Always("base_url", &Session::base_url),
    Always("access_token", &Session::access_token),
    Always("refresh_token", &Session::refresh_token),
    Always("token_type", &Session::token_type),
    Always("user", &Session::user),
    Always("updated_at", &Session::updated_at),
};

}  // namespace

void to_json(utils::OrderedJson& json, const Session& session) { json = EncodeRecord(session, kSessionFields); }

void DecodeValue(const utils::Json& value, Session& session) {
  DecodeRecord(value, "sessão", session, kSessionFields, kMaxShortText);
}

// A change of base_url, token_type, user or updated_at does not count here, which is why
// SaveSessionIfChanged compares base_url on its own.
bool TokensDiffer(const Session& a, const Session& b) {
  return a.access_token != b.access_token || a.refresh_token != b.refresh_token;
}

}  // namespace zelvo::cloud
