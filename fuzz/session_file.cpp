// The cloud session file as a user may hand-edit it: decoding fails with a
// decoding error or gives a session whose file form decodes to the same
// file form.
#include <string>

#include "cloud/json_decode.hpp"
#include "cloud/session.hpp"
#include "fuzz_input.hpp"
#include "utils/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zelvo::fuzz::Require;
  zelvo::cloud::Session session;
  if (!zelvo::cloud::DecodeAnswer(zelvo::fuzz::AsText(data, size), session)) return 0;
  const std::string encoded = zelvo::utils::DumpJSONFile(zelvo::utils::OrderedJson(session));
  zelvo::cloud::Session again;
  Require(zelvo::cloud::DecodeAnswer(encoded, again).has_value(), "the file form of a session decodes", encoded);
  Require(zelvo::utils::DumpJSONFile(zelvo::utils::OrderedJson(again)) == encoded,
          "decode-then-encode of the session file is stable", encoded);
  return 0;
}
