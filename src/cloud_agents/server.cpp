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
bool AsksTheCloud(const RpcMessage& decoded) {
  for (const RpcRequest& req : decoded.requests) {
    if (req.id && req.method == "tools/call") return true;
  }
  return false;
}

// The answers that never change, encoded once.
const std::string& InitializeResult() {
  static const std::string encoded = utils::DumpJSON(
      utils::OrderedJson{{"protocolVersion", "2024-11-05"},
                         {"capabilities", {{"tools", utils::OrderedJson::object()}}},
                         {"serverInfo", {{"name", "zelvo-cloud-agents"}, {"version", "0.1.0"}}}});
  return encoded;
}

const std::string& ToolsListResult() {
  static const std::string encoded = utils::DumpJSON(utils::OrderedJson{{"tools", ToolDescriptions()}});
  return encoded;
}

constexpr std::string_view kBatchTooLarge = "Lote MCP grande demais: as respostas anteriores já passam do limite.";

// A tool result as compact JSON, replaced by a tool error when it would
// pass the reply cap (a runtime has no use for more, and holding it costs
// the runtime as much memory as it costs us).
std::string BoundedResult(const utils::OrderedJson& result) {
  std::string encoded = utils::DumpJSON(result);
  if (encoded.size() <= kMaxReplyBytes) return encoded;
  return utils::DumpJSON(ToolResult(fmt::format("A resposta do Zelvo Cloud tem {} MiB, acima do limite de {} MiB "
                                                "de uma resposta MCP.",
                                                (encoded.size() + (1u << 20) - 1) >> 20, kMaxReplyBytes >> 20),
                                    true));
}

}  // namespace

Server::Server(ReadFunc in, WriteFunc out, cloud::Access access, std::string_view base_url)
    : in_(std::move(in)), out_(std::move(out)), access_(std::move(access)), base_url_(base_url) {}

cloud::Client& Server::client() {
  if (!client_) client_ = cloud::NewClient(access_, base_url_);
  return *client_;
}

std::optional<std::string> Server::Handle(const Context& ctx, const RpcRequest& req) {
  if (req.not_an_object) return ErrorResponse("null", kInvalidRequest, kInvalidRequestText);
  if (!req.id || req.is_response) return std::nullopt;
  const std::string& id = *req.id;
  if (!req.method) return ErrorResponse(id, kInvalidRequest, kInvalidRequestText);
  const std::string& method = *req.method;
  if (method == "initialize") return EncodedResultResponse(id, InitializeResult());
  if (method == "ping") return EncodedResultResponse(id, "{}");
  if (method == "tools/list") return EncodedResultResponse(id, ToolsListResult());
  if (method == "tools/call") {
    return EncodedResultResponse(id, BoundedResult(CallTool(ctx, access_, client(), req.params)));
  }
  return ErrorResponse(id, kMethodNotFound, "Método MCP não suportado pelo Zelvo.");
}

std::optional<std::string> Server::Answer(const Context& ctx, const RpcMessage& decoded) {
  if (decoded.refusal) return ErrorResponse("null", decoded.refusal->code, decoded.refusal->message);
  if (!decoded.batch) return Handle(ctx, decoded.requests.front());
  std::vector<std::string> responses;
  std::size_t total = 0;
  for (const RpcRequest& req : decoded.requests) {
    // A batch is one reply: past the cap its remaining calls are refused
    // rather than made.
    if (total > kMaxReplyBytes && req.id && req.method == "tools/call") {
      responses.push_back(EncodedResultResponse(*req.id, utils::DumpJSON(ToolResult(kBatchTooLarge, true))));
      continue;
    }
    if (auto response = Handle(ctx, req)) {
      total += response->size();
      responses.push_back(std::move(*response));
    }
  }
  if (responses.empty()) return std::nullopt;
  return BatchResponse(responses);
}

Result<void> Server::Run(const Context& ctx) {
  in_.SetBeforeWait([this] { return out_.Flush(); });
  for (;;) {
    auto read = in_.ReadFrame();
    if (!read) {
      // The answers already given still reach the client.
      (void)out_.Flush();
      return Fail(read.error());
    }
    auto& frame = *read;
    if (!frame) break;
    auto decoded = DecodeMessage(frame->body);
    if (!decoded) continue;
    if (AsksTheCloud(*decoded)) ZELVO_TRY(out_.Flush());
    if (auto response = Answer(ctx, *decoded)) out_.WriteFrame(frame->framing, *response);
    if (out_.Pending() >= kFlushBytes) ZELVO_TRY(out_.Flush());
  }
  return out_.Flush();
}

Result<void> Serve(const Context& ctx, const cloud::Access& access, std::string_view base_url) {
  Server server(DescriptorReader(STDIN_FILENO, ctx), DescriptorWriter(STDOUT_FILENO), access, base_url);
  return server.Run(ctx);
}

}  // namespace zelvo::cloud_agents
