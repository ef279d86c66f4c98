/*
 * Turns a request's raw text into checked values: the body is parsed once into an object, then the
 * member functions read it by key. They share MemberOf, which treats an absent member and a null
 * one alike, so callers can't tell either from an empty text, a zero or an empty list. BearerToken
 * works apart from these, on a header's text.
 */
#include "cloud_service/request_body.hpp"

#include "cloud_service/service_error.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cloud_service {
namespace {

// The pointer leads into the given object and is valid only while that object lives unchanged.
const utils::Json* MemberOf(const utils::Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

}  // namespace

Result<utils::Json> ParseRequestBody(std::string_view body, std::size_t max_bytes) {
  if (body.size() > max_bytes) {
    return Fail(ServiceErrorf(413, "corpo da requisição maior que o limite de {} bytes", max_bytes));
  }
  // Handled before parsing, as blank text is not valid JSON.
  if (utils::IsBlank(body)) return utils::Json::object();
  Result<utils::Json> parsed = utils::ParseJSON(body);
  if (!parsed) return Fail(ServiceErrorf(400, "corpo da requisição não é JSON válido: {}", parsed.error().message()));
  if (!parsed->is_object()) return Fail(ServiceError(400, "corpo da requisição deve ser um objeto JSON"));
  return parsed;
}

Result<std::string> TextMember(const utils::Json& object, const char* key) {
  const utils::Json* member = MemberOf(object, key);
  if (member == nullptr) return std::string();
  if (!member->is_string()) return Fail(ServiceErrorf(400, "campo \"{}\" deve ser texto", key));
  return member->get<std::string>();
}

Result<long long> IntegerMember(const utils::Json& object, const char* key) {
  const utils::Json* member = MemberOf(object, key);
  if (member == nullptr) return 0LL;
  // An unsigned value above the largest long long would turn negative in the conversion:
  // 9223372036854775807 passes and 9223372036854775808 is refused. A number held as floating
  // point, such as 3.0, is refused too.
  if (member->is_number_integer() && !(member->is_number_unsigned() &&
                                       member->get<unsigned long long>() > 9223372036854775807ULL)) {
    return member->get<long long>();
  }
  return Fail(ServiceErrorf(400, "campo \"{}\" deve ser número inteiro", key));
}

Result<utils::Json> ListMember(const utils::Json& object, const char* key) {
  const utils::Json* member = MemberOf(object, key);
  if (member == nullptr) return utils::Json::array();
  if (!member->is_array()) return Fail(ServiceErrorf(400, "campo \"{}\" deve ser lista", key));
  return *member;
}

// The scheme is compared without case, so "bearer abc" gives "abc"; text without the prefix comes
// back trimmed. The result is a view into the caller's text and must not outlive it.
std::string_view BearerToken(std::string_view authorization) {
  authorization = utils::TrimSpace(authorization);
  constexpr std::string_view kPrefix = "Bearer ";
  if (authorization.size() >= kPrefix.size()) {
    bool prefixed = true;
    for (std::size_t i = 0; i < kPrefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(authorization[i])) !=
          std::tolower(static_cast<unsigned char>(kPrefix[i]))) {
        prefixed = false;
        break;
      }
    }
    if (prefixed) return utils::TrimSpace(authorization.substr(kPrefix.size()));
  }
  return authorization;
}

}  // namespace zelvo::cloud_service
