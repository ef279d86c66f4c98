// Answers of the cloud service, which zelvo does not control: every record
// decoder fails with an error or gives a record whose JSON form decodes to
// the same form, and an error answer of any body gives a showable message.
#include <string>
#include <vector>

#include "cloud/api_error.hpp"
#include "cloud/cloud_agent_records.hpp"
#include "cloud/json_decode.hpp"
#include "cloud/session.hpp"
#include "cloud/sync_records.hpp"
#include "cloud/user.hpp"
#include "cloud/workspace_records.hpp"
#include "fuzz_input.hpp"
#include "utils/json.hpp"

namespace {

using zelvo::fuzz::Require;

// Decodes `body` as T; when that succeeds, its JSON form must decode back
// to the same JSON form.
template <class T>
void RoundTrip(std::string_view body, const char* record) {
  T value{};
  if (!zelvo::cloud::DecodeAnswer(body, value)) return;
  const std::string encoded = zelvo::utils::OrderedJson(value).dump(-1, ' ', false, zelvo::utils::Json::error_handler_t::replace);
  T again{};
  Require(zelvo::cloud::DecodeAnswer(encoded, again).has_value(), record, encoded);
  Require(zelvo::utils::OrderedJson(again).dump(-1, ' ', false, zelvo::utils::Json::error_handler_t::replace) == encoded,
          record, encoded);
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view body = zelvo::fuzz::AsText(data + 1, size - 1);
  switch (data[0] % 9) {
    case 0: RoundTrip<zelvo::cloud::User>(body, "decode-then-encode of a user is stable"); break;
    case 1: RoundTrip<zelvo::cloud::Session>(body, "decode-then-encode of a session is stable"); break;
    case 2: RoundTrip<zelvo::cloud::WorkspacePullResult>(body, "decode-then-encode of a pull is stable"); break;
    case 3: RoundTrip<zelvo::cloud::CloudAgentDetail>(body, "decode-then-encode of an agent is stable"); break;
    case 4: RoundTrip<std::vector<zelvo::cloud::CloudAgentSummary>>(body, "decode-then-encode of agents is stable"); break;
    case 5: RoundTrip<std::vector<zelvo::cloud::Workspace>>(body, "decode-then-encode of workspaces is stable"); break;
    case 6: RoundTrip<zelvo::cloud::WorkspacePushResult>(body, "decode-then-encode of a push is stable"); break;
    case 7: RoundTrip<std::vector<zelvo::cloud::WorkspaceSyncLog>>(body, "decode-then-encode of sync logs is stable"); break;
    default: {
      const auto error = zelvo::cloud::ParseAPIError(400 + data[0] % 200, body);
      const std::string text = error.Text();
      // The message is shown and logged: it must be valid UTF-8 (dumping
      // it strictly would throw otherwise).
      try {
        (void)zelvo::utils::Json(text).dump();
      } catch (const zelvo::utils::Json::exception&) {
        zelvo::fuzz::PropertyBroken("an error answer gives a showable message", text);
      }
    }
  }
  return 0;
}
