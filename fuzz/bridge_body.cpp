// Request bodies the studio bridge accepts from the desktop app (or from any
// local program): every record either decodes or fails with the one
// "payload inválido" answer, and a bootstrap request that decodes encodes
// back to a request that decodes to the same record.
#include <string>

#include "bootstrap/request.hpp"
#include "fuzz_input.hpp"
#include "studio/request_records.hpp"

namespace {

using zelvo::fuzz::Require;

template <class Record>
void CheckRecord(std::string_view body) {
  auto decoded = zelvo::studio::DecodeBody<Record>(body);
  if (!decoded) {
    Require(decoded.error().message() == zelvo::studio::kInvalidPayload, "a refused body says \"payload inválido\"",
            decoded.error().message());
  }
}

void CheckBootstrapRequest(std::string_view body) {
  auto object = zelvo::studio::ParseBodyObject(body);
  if (!object) return;
  auto first = zelvo::bootstrap::DecodeBootstrapRequest(*object);
  if (!first) return;
  const zelvo::utils::OrderedJson encoded(*first);
  auto second = zelvo::bootstrap::DecodeBootstrapRequest(zelvo::utils::Json::parse(encoded.dump()));
  Require(second.has_value(), "an encoded bootstrap request decodes", encoded.dump());
  Require(zelvo::utils::OrderedJson(*second) == encoded, "decode then encode of a bootstrap request is stable",
          encoded.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelvo::studio;
  const std::string_view body = zelvo::fuzz::AsText(data, size);
  CheckRecord<CloudAuthRequest>(body);
  CheckRecord<OpenPathRequest>(body);
  CheckRecord<VaultPathRequest>(body);
  CheckRecord<WorkspaceCreateRequest>(body);
  CheckRecord<WorkspaceInviteRequest>(body);
  CheckRecord<WorkspaceLocalPathRequest>(body);
  CheckRecord<WorkspaceMemberRoleRequest>(body);
  CheckRecord<WorkspaceSyncRequest>(body);
  CheckBootstrapRequest(body);
  return 0;
}
