#include "cloud_agents/server.hpp"

#include <unistd.h>

#include "cloud_agents/tools.hpp"

namespace zelvo::cloud_agents {
namespace {

// Answers are written once this much is waiting, and whenever the server
// would wait for input.
constexpr std::size_t kFlushBytes = 64 * 1024;

// Whether answering the message asks the cloud service (and so may take a
// while): earlier answers go out first.
bool AsksTheCloud(const message& decoded) {
  for (const request& req : decoded.Requests) {
    if (req.ID && req.Method == "tools/call") return true;
  }
  return false;
}

// The answers that never change, encoded once.
const std::string& initializeResult() {
  static const std::string encoded = utils::DumpJSON(
      utils::OrderedJson{{"protocolVersion", "2024-11-05"},
                         {"capabilities", {{"tools", utils::OrderedJson::object()}}},
                         {"serverInfo", {{"name", "zelvo-cloud-agents"}, {"version", "0.1.0"}}}});
  return encoded;
}

const std::string& toolsListResult() {
  static const std::string encoded = utils::DumpJSON(utils::OrderedJson{{"tools", toolDescriptions()}});
  return encoded;
}

constexpr std::string_view kBatchTooLarge = "Lote MCP grande demais: as respostas anteriores já passam do limite.";

// A tool result as compact JSON, replaced by a tool error when it would
// pass the reply cap (a runtime has no use for more, and holding it costs
// the runtime as much memory as it costs us).
std::string boundedResult(const utils::OrderedJson& result) {
  std::string encoded = utils::DumpJSON(result);
  if (encoded.size() <= kMaxReplyBytes) return encoded;
  return utils::DumpJSON(toolResult(fmt::format("A resposta do Zelvo Cloud tem {} MiB, acima do limite de {} MiB "
                                                "de uma resposta MCP.",
                                                (encoded.size() + (1u << 20) - 1) >> 20, kMaxReplyBytes >> 20),
                                    true));
}

}  // namespace

Server::Server(ReadFunc in, WriteFunc out, std::string_view base_url)
    : in_(std::move(in)), out_(std::move(out)), base_url_(base_url) {}

cloud::Client& Server::client() {
  if (!client_) client_ = cloud::NewClient(base_url_);
  return *client_;
}

std::optional<std::string> Server::handle(const Context& ctx, const request& req) {
  if (req.NotAnObject) return errorResponse("null", kInvalidRequest, kInvalidRequestText);
  if (!req.ID || req.IsResponse) return std::nullopt;
  const std::string& id = *req.ID;
  if (!req.Method) return errorResponse(id, kInvalidRequest, kInvalidRequestText);
  const std::string& method = *req.Method;
  if (method == "initialize") return encodedResultResponse(id, initializeResult());
  if (method == "ping") return encodedResultResponse(id, "{}");
  if (method == "tools/list") return encodedResultResponse(id, toolsListResult());
  if (method == "tools/call") return encodedResultResponse(id, boundedResult(callTool(ctx, client(), req.Params)));
  return errorResponse(id, kMethodNotFound, "Método MCP não suportado pelo Zelvo.");
}

std::optional<std::string> Server::answer(const Context& ctx, const message& decoded) {
  if (decoded.Refusal) return errorResponse("null", decoded.Refusal->Code, decoded.Refusal->Message);
  if (!decoded.Batch) return handle(ctx, decoded.Requests.front());
  std::vector<std::string> responses;
  std::size_t total = 0;
  for (const request& req : decoded.Requests) {
    // A batch is one reply: past the cap its remaining calls are refused
    // rather than made.
    if (total > kMaxReplyBytes && req.ID && req.Method == "tools/call") {
      responses.push_back(encodedResultResponse(*req.ID, utils::DumpJSON(toolResult(kBatchTooLarge, true))));
      continue;
    }
    if (auto response = handle(ctx, req)) {
      total += response->size();
      responses.push_back(std::move(*response));
    }
  }
  if (responses.empty()) return std::nullopt;
  return batchResponse(responses);
}

Result<void> Server::Run(const Context& ctx) {
  in_.SetBeforeWait([this] { return out_.Flush(); });
  for (;;) {
    auto read = in_.readFrame();
    if (!read) {
      // The answers already given still reach the client.
      (void)out_.Flush();
      return Fail(read.error());
    }
    auto& frame = *read;
    if (!frame) break;
    auto decoded = decodeMessage(frame->body);
    if (!decoded) continue;
    if (AsksTheCloud(*decoded)) ZELVO_TRY(out_.Flush());
    if (auto response = answer(ctx, *decoded)) out_.writeFrame(frame->framing, *response);
    if (out_.Pending() >= kFlushBytes) ZELVO_TRY(out_.Flush());
  }
  return out_.Flush();
}

Result<void> Serve(const Context& ctx, std::string_view base_url) {
  Server server(DescriptorReader(STDIN_FILENO, ctx), DescriptorWriter(STDOUT_FILENO), base_url);
  return server.Run(ctx);
}

}  // namespace zelvo::cloud_agents
