// JSON-RPC 2.0 requests and responses of the MCP server.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/json.hpp"

namespace zelvo::cloud_agents {

// JSON-RPC error codes the server answers with.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;

// One decoded request. A request without an id is a notification.
struct RpcRequest {
  std::string jsonrpc;                // "jsonrpc", not checked
  std::optional<std::string> id;      // "id" as written, byte for byte; null is an id
  std::optional<std::string> method;  // "method"; nullopt when it is not a text
  std::optional<utils::Json> params;  // "params"
  bool is_response = false;           // no method but a result or an error: a client's answer
  bool not_an_object = false;         // a batch element or message that is no object: Invalid Request
};

// An answer to the whole message, with id null: JSON-RPC's reply when the
// request's id cannot be known.
struct RpcRefusal {
  int code = 0;
  std::string message;
};

// The requests of one message: a single object, or the elements of a batch
// list (`Batch`). A message that is JSON but cannot be answered request by
// request gets `Refusal`: a number out of range (a parse error), an empty
// batch, or a value that is neither object nor list (Invalid Request).
// nullopt when the message is not JSON at all: such a message is skipped.
struct RpcMessage {
  bool batch = false;
  std::vector<RpcRequest> requests;
  std::optional<RpcRefusal> refusal;
};
std::optional<RpcMessage> DecodeMessage(std::string_view body);

inline constexpr std::string_view kInvalidRequestText = "Requisição MCP inválida.";

// A response as compact JSON: "jsonrpc" "2.0", the request's id as written,
// then "result" or "error" ("code", "message").
std::string ResultResponse(std::string_view id, const utils::OrderedJson& result);
// The same with the result already encoded as compact JSON.
std::string EncodedResultResponse(std::string_view id, std::string_view result);
std::string ErrorResponse(std::string_view id, int code, std::string_view text);

// The answers of a batch as one JSON list.
std::string BatchResponse(const std::vector<std::string>& responses);

}  // namespace zelvo::cloud_agents
