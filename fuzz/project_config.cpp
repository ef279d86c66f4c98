// .zelvo/config.json as a user may hand-edit it: decoding fails with an
// error or gives a record whose file form decodes to the same file form.
#include <string>

#include "config/project_file.hpp"
#include "fuzz_input.hpp"
#include "utils/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zelvo::config::KeyMatch;
  using zelvo::fuzz::Require;
  auto parsed = zelvo::utils::ParseJSON(zelvo::fuzz::AsText(data, size));
  if (!parsed) return 0;
  for (KeyMatch match : {KeyMatch::IgnoreCase, KeyMatch::FileKeysPreferExact}) {
    zelvo::config::Setup setup;
    if (!zelvo::config::DecodeSetup(*parsed, match, setup)) continue;
    (void)setup.Validate();
    const std::string encoded = zelvo::utils::DumpJSONFile(zelvo::config::SetupToJSON(setup));
    auto reparsed = zelvo::utils::ParseJSON(encoded);
    Require(reparsed.has_value(), "the file form of a setup is JSON", encoded);
    zelvo::config::Setup again;
    Require(zelvo::config::DecodeSetup(*reparsed, KeyMatch::FileKeysPreferExact, again).has_value(),
            "the file form of a setup decodes", encoded);
    Require(zelvo::utils::DumpJSONFile(zelvo::config::SetupToJSON(again)) == encoded,
            "decode-then-encode of config.json is stable", encoded);
  }
  return 0;
}
