/*
 * Turns the text of one MCP message into requests and builds the text of the answers.
 * DecodeMessage parses the body for its structure, but also keeps to the raw text so that ids can
 * be returned as they were written. It ends in nullopt, in a refusal, or in decoded requests. The
 * response functions share Envelope, which joins pieces that are already JSON.
 */
#include "cloud_agents/message.hpp"

#include "cloud_agents/raw_json.hpp"

namespace zelvo::cloud_agents {
namespace {

// Both arguments must describe the same JSON value: members are read from the parsed form, the id
// from the raw text.
RpcRequest DecodeRequest(const utils::Json& value, std::string_view text) {
  RpcRequest decoded;
  if (!value.is_object()) {
    decoded.not_an_object = true;
    decoded.id = "null";
    return decoded;
  }
  if (auto jsonrpc = value.find("jsonrpc"); jsonrpc != value.end() && jsonrpc->is_string()) {
    decoded.jsonrpc = jsonrpc->get<std::string>();
  }
  if (value.contains("id")) {
    // Copied from the text because parsing and dumping could respell a number: an id written as
    // 1e2 must go back as 1e2.
    if (auto id = RawMember(text, "id")) decoded.id = std::string(*id);
  }
  auto method = value.find("method");
  if (method != value.end() && method->is_string()) decoded.method = method->get<std::string>();
  // Needs the method to be absent: one that is present but not a text leaves `method` empty
  // without marking a response.
  decoded.is_response = method == value.end() && (value.contains("result") || value.contains("error"));
  if (auto params = value.find("params"); params != value.end()) decoded.params = *params;
  return decoded;
}

// Nothing is escaped here, so the id and value must already be valid JSON. The fixed text takes 27
// bytes, so the 32 reserved avoid a second allocation.
std::string Envelope(std::string_view id, std::string_view member, std::string_view value) {
  std::string text;
  text.reserve(id.size() + member.size() + value.size() + 32);
  text.append(R"({"jsonrpc":"2.0","id":)").append(id).append(",\"").append(member).append("\":");
  text.append(value).push_back('}');
  return text;
}

}  // namespace

std::optional<RpcMessage> DecodeMessage(std::string_view body) {
  auto parsed = utils::ParseJSON(body);
  RpcMessage decoded;
  if (!parsed) {
    // JSON this parser cannot hold (1e400) may carry an id: it is answered.
    if (!Is(parsed.error(), utils::ErrJSONNumberOutOfRange)) return std::nullopt;
    decoded.refusal = RpcRefusal{kParseError, "Mensagem MCP inválida: número fora do intervalo."};
    return decoded;
  }
  if (parsed->is_array()) {
    const auto texts = RawElements(body);
    // The loop below pairs parsed elements with raw texts by index, so differing counts would give
    // requests the wrong ids or read past the end.
    if (texts.size() != parsed->size()) return std::nullopt;
    if (texts.empty()) {
      decoded.refusal = RpcRefusal{kInvalidRequest, std::string(kInvalidRequestText)};
      return decoded;
    }
    decoded.batch = true;
    for (std::size_t i = 0; i < texts.size(); ++i) decoded.requests.push_back(DecodeRequest((*parsed)[i], texts[i]));
    return decoded;
  }
  if (!parsed->is_object()) {
    decoded.refusal = RpcRefusal{kInvalidRequest, std::string(kInvalidRequestText)};
    return decoded;
  }
  decoded.requests.push_back(DecodeRequest(*parsed, body));
  return decoded;
}

std::string ResultResponse(std::string_view id, const utils::OrderedJson& result) {
  return Envelope(id, "result", utils::DumpJSON(result));
}

std::string EncodedResultResponse(std::string_view id, std::string_view result) {
  return Envelope(id, "result", result);
}

std::string ErrorResponse(std::string_view id, int code, std::string_view text) {
  utils::OrderedJson error{{"code", code}, {"message", std::string(text)}};
  return Envelope(id, "error", utils::DumpJSON(error));
}

std::string BatchResponse(const std::vector<std::string>& responses) {
  std::string text = "[";
  for (const auto& response : responses) {
    // A size of 1 means only the bracket is there, so the first answer gets no comma; an empty
    // list gives "[]".
    if (text.size() > 1) text.push_back(',');
    text.append(response);
  }
  text.push_back(']');
  return text;
}

}  // namespace zelvo::cloud_agents
