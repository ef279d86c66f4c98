// A bootstrap run's record in .zelvo/bootstrap/, which the bridge lists and
// a user may edit: any JSON either fails to decode with an error or decodes
// to a record whose JSON form decodes back to the same form.
#include <string>

#include "bootstrap/session.hpp"
#include "fuzz_input.hpp"
#include "utils/json.hpp"

namespace {

std::string Encoded(const zelvo::bootstrap::BootstrapSession& session) {
  return zelvo::utils::OrderedJson(session).dump(-1, ' ', false, zelvo::utils::Json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zelvo::fuzz::Require;
  auto json = zelvo::utils::ParseJSON(zelvo::fuzz::AsText(data, size));
  if (!json) return 0;
  auto session = zelvo::bootstrap::DecodeBootstrapSession(*json);
  if (!session) return 0;
  const std::string encoded = Encoded(*session);
  auto reparsed = zelvo::utils::ParseJSON(encoded);
  Require(reparsed.has_value(), "an encoded session is JSON", encoded);
  auto again = zelvo::bootstrap::DecodeBootstrapSession(*reparsed);
  Require(again.has_value(), "an encoded session decodes", encoded);
  Require(Encoded(*again) == encoded, "decode-then-encode of a session is stable", encoded);
  return 0;
}
