#include "cloud_agents/message.hpp"

#include "cloud_agents/raw_json.hpp"

namespace zelvo::cloud_agents {
namespace {

request decodeRequest(const utils::Json& value, std::string_view text) {
  request decoded;
  if (!value.is_object()) {
    decoded.NotAnObject = true;
    decoded.ID = "null";
    return decoded;
  }
  if (auto jsonrpc = value.find("jsonrpc"); jsonrpc != value.end() && jsonrpc->is_string()) {
    decoded.JSONRPC = jsonrpc->get<std::string>();
  }
  if (value.contains("id")) {
    if (auto id = RawMember(text, "id")) decoded.ID = std::string(*id);
  }
  auto method = value.find("method");
  if (method != value.end() && method->is_string()) decoded.Method = method->get<std::string>();
  decoded.IsResponse = method == value.end() && (value.contains("result") || value.contains("error"));
  if (auto params = value.find("params"); params != value.end()) decoded.Params = *params;
  return decoded;
}

std::string Envelope(std::string_view id, std::string_view member, std::string_view value) {
  std::string text;
  text.reserve(id.size() + member.size() + value.size() + 32);
  text.append(R"({"jsonrpc":"2.0","id":)").append(id).append(",\"").append(member).append("\":");
  text.append(value).push_back('}');
  return text;
}

}  // namespace

std::optional<message> decodeMessage(std::string_view body) {
  auto parsed = utils::ParseJSON(body);
  message decoded;
  if (!parsed) {
    // JSON this parser cannot hold (1e400) may carry an id: it is answered.
    if (!Is(parsed.error(), utils::ErrJSONNumberOutOfRange)) return std::nullopt;
    decoded.Refusal = refusal{kParseError, "Mensagem MCP inválida: número fora do intervalo."};
    return decoded;
  }
  if (parsed->is_array()) {
    const auto texts = RawElements(body);
    if (texts.size() != parsed->size()) return std::nullopt;
    if (texts.empty()) {
      decoded.Refusal = refusal{kInvalidRequest, std::string(kInvalidRequestText)};
      return decoded;
    }
    decoded.Batch = true;
    for (std::size_t i = 0; i < texts.size(); ++i) decoded.Requests.push_back(decodeRequest((*parsed)[i], texts[i]));
    return decoded;
  }
  if (!parsed->is_object()) {
    decoded.Refusal = refusal{kInvalidRequest, std::string(kInvalidRequestText)};
    return decoded;
  }
  decoded.Requests.push_back(decodeRequest(*parsed, body));
  return decoded;
}

std::string resultResponse(std::string_view id, const utils::OrderedJson& result) {
  return Envelope(id, "result", utils::DumpJSON(result));
}

std::string encodedResultResponse(std::string_view id, std::string_view result) {
  return Envelope(id, "result", result);
}

std::string errorResponse(std::string_view id, int code, std::string_view text) {
  utils::OrderedJson error{{"code", code}, {"message", std::string(text)}};
  return Envelope(id, "error", utils::DumpJSON(error));
}

std::string batchResponse(const std::vector<std::string>& responses) {
  std::string text = "[";
  for (const auto& response : responses) {
    if (text.size() > 1) text.push_back(',');
    text.append(response);
  }
  text.push_back(']');
  return text;
}

}  // namespace zelvo::cloud_agents
