// MCP messages a client sends, decoded into requests: any body is skipped,
// refused as a whole or decodes, and every decoded request's id, cut from the text as written,
// is one JSON value equal to the id the parser read, so an answer built
// from it is valid JSON that carries the client's id back unchanged.
#include <string>

#include "cloud_agents/message.hpp"
#include "fuzz_input.hpp"
#include "utils/json.hpp"

namespace {

using zelvo::fuzz::Require;

void CheckAnswer(const std::string& answer, const zelvo::utils::Json& id, std::string_view body) {
  auto parsed = zelvo::utils::ParseJSON(answer);
  Require(parsed.has_value() && parsed->is_object(), "an answer is one JSON object", answer);
  Require(parsed->contains("id") && (*parsed)["id"] == id, "an answer carries the request's id", body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body = zelvo::fuzz::AsText(data, size);
  const auto message = zelvo::cloud_agents::DecodeMessage(body);
  if (!message) return 0;
  // A message that cannot be answered request by request (a number out of
  // range, an empty batch, a value that is no object) is answered once, with
  // id null.
  if (message->refusal) {
    Require(message->requests.empty(), "a refused message holds no request", body);
    CheckAnswer(zelvo::cloud_agents::ErrorResponse("null", message->refusal->code, message->refusal->message), nullptr,
                body);
    return 0;
  }
  Require(message->batch || message->requests.size() == 1, "a single message holds one request", body);
  std::vector<std::string> answers;
  for (const auto& request : message->requests) {
    if (!request.id) continue;
    auto id = zelvo::utils::ParseJSON(*request.id);
    Require(id.has_value(), "an id as written is one JSON value", body);
    std::string answer = zelvo::cloud_agents::ErrorResponse(*request.id, zelvo::cloud_agents::kMethodNotFound, "método");
    CheckAnswer(answer, *id, body);
    answers.push_back(std::move(answer));
  }
  if (message->batch && !answers.empty()) {
    auto batch = zelvo::utils::ParseJSON(zelvo::cloud_agents::BatchResponse(answers));
    Require(batch.has_value() && batch->is_array() && batch->size() == answers.size(),
            "a batch answer is one JSON list of every answer", body);
  }
  return 0;
}
