/*
 * Converts the account record to and from JSON with one table for both directions; a session
 * carries this record as its nested user object.
 */
#include "cloud/user.hpp"

#include "cloud/answer_limits.hpp"
#include "cloud/record_fields.hpp"

namespace zelvo::cloud {
namespace {

constexpr auto kUserFields = std::tuple{
    Always("id", &User::id),
    OmitEmpty("name", &User::name),
    Always("email", &User::email),
};

}  // namespace

void to_json(utils::OrderedJson& json, const User& user) { json = EncodeRecord(user, kUserFields); }

void DecodeValue(const utils::Json& value, User& user) { DecodeRecord(value, "user", user, kUserFields, kMaxShortText); }

}  // namespace zelvo::cloud
