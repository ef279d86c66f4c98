/*
 * Answers MCP requests read as frames from one stream and writes the replies to another. Run
 * decodes each frame, answer hands its requests one by one to handle, and the reply is queued in
 * the framing its request arrived in. Queued replies leave before a wait for input, before a tool
 * call, once enough are pending and when the loop ends.
 */
#include "mcpcloud/server.hpp"

#include <unistd.h>

#include "mcpcloud/tools.hpp"

namespace zelvo::mcpcloud {
namespace {

// Answers are written once this much is waiting, and whenever the server
// would wait for input.
constexpr std::size_t kFlushBytes = 64 * 1024;

// Whether answering the message asks the cloud service (and so may take a
// while): earlier answers go out first.
bool AsksTheCloud(const message& decoded) {
  // One call inside a batch is enough. A call without an id does not count, because handle returns
  // before reaching callTool for it.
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

}  // namespace

Server::Server(ReadFunc in, WriteFunc out, std::string_view base_url)
    : in_(std::move(in)), out_(std::move(out)), client_(cloud::NewClient(base_url)) {}

// A request without an id, or a message that is itself a response, gets no reply and runs nothing.
// With an id but no method it gets an error.
std::optional<std::string> Server::handle(const Context& ctx, const request& req) {
  if (!req.ID || req.IsResponse) return std::nullopt;
  const std::string& id = *req.ID;
  if (!req.Method) return errorResponse(id, kInvalidRequest, "Requisição MCP inválida.");
  const std::string& method = *req.Method;
  if (method == "initialize") return encodedResultResponse(id, initializeResult());
  if (method == "ping") return encodedResultResponse(id, "{}");
  if (method == "tools/list") return encodedResultResponse(id, toolsListResult());
  if (method == "tools/call") {
    return resultResponse(id, callTool(ctx, client_, req.Params));
  }
  return errorResponse(id, kMethodNotFound, "Método MCP não suportado pelo Zelvo.");
}

// A batch keeps its replies in request order and leaves out requests that get none; three requests
// with one lacking an id give two replies. If none is left, nothing is sent, not even an empty
// array. A single message must hold at least one request, as front() does not check.
std::optional<std::string> Server::answer(const Context& ctx, const message& decoded) {
  if (!decoded.Batch) return handle(ctx, decoded.Requests.front());
  std::vector<std::string> responses;
  for (const request& req : decoded.Requests) {
    if (auto response = handle(ctx, req)) responses.push_back(std::move(*response));
  }
  if (responses.empty()) return std::nullopt;
  return batchResponse(responses);
}

Result<void> Server::Run(const Context& ctx) {
  // A client may hold back its next request until it has the previous reply, so waiting with
  // replies still queued could block both sides.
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

}  // namespace zelvo::mcpcloud
