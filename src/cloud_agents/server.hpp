// The MCP server that AI runtimes start as `zelvo mcp-cloud serve`: JSON-RPC
// over standard input and output, one request at a time, in order. Only
// protocol messages ever go to the output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cloud/access.hpp"
#include "cloud/client.hpp"
#include "cloud_agents/framing.hpp"
#include "cloud_agents/message.hpp"
#include "cloud_agents/stream.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::cloud_agents {

// The largest reply written for one message: a tool result past it becomes
// a tool error, and a batch stops making calls once its replies pass it.
inline constexpr std::size_t kMaxReplyBytes = 8u << 20;

class Server {
 public:
  // `base_url` empty: the environment's or the built-in address.
  // The session and the service are reached through `access`.
  Server(ReadFunc in, WriteFunc out, cloud::Access access, std::string_view base_url);
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Answers every request until the input ends (no error). A framing error
  // or a failed write ends it with that error.
  Result<void> Run(const Context& ctx);

 private:
  // The response to one request; nullopt for notifications and answers.
  std::optional<std::string> Handle(const Context& ctx, const RpcRequest& req);
  // The response text to one message (a list for a batch); nullopt when
  // nothing is to be answered.
  std::optional<std::string> Answer(const Context& ctx, const RpcMessage& decoded);
  cloud::Client& client();

  FrameReader in_;
  FrameWriter out_;
  // Made on the first tool call, so a server that only answers
  // initialize, ping and tools/list never loads the network library (the
  // client resolves its address through it); replaced when the stored
  // session names another service.
  cloud::Access access_;
  std::string base_url_;
  std::optional<cloud::Client> client_;
};

// Runs a server on standard input and output until the input ends.
Result<void> Serve(const Context& ctx, const cloud::Access& access, std::string_view base_url);

}  // namespace zelvo::cloud_agents
