#include "cloud_agents/tools.hpp"

#include <string>

#include "cloud/session_store.hpp"
#include "cloud/text.hpp"

namespace zelvo::cloud_agents {
namespace {

constexpr std::string_view kInvalidParams = "Parâmetros inválidos.";
constexpr std::string_view kLoginRequired =
    "Login Zelvo Cloud obrigatório. Execute `zelvo login` antes de usar o MCP Cloud.";
constexpr std::string_view kSlugRequired = "Informe o argumento `slug` do agente.";
constexpr std::string_view kUnknownTool = "Ferramenta MCP desconhecida.";

struct toolCallParams {
  std::string Name;       // "name"
  utils::Json Arguments;  // "arguments": an object (empty when absent or null)
};

// Absent or null parameters decode as an empty call (no name); anything
// else must be an object with a text name and object arguments.
std::optional<toolCallParams> decodeParams(const std::optional<utils::Json>& params) {
  if (!params) return std::nullopt;
  toolCallParams decoded{.Arguments = utils::Json::object()};
  if (params->is_null()) return decoded;
  if (!params->is_object()) return std::nullopt;
  if (auto name = params->find("name"); name != params->end() && !name->is_null()) {
    if (!name->is_string()) return std::nullopt;
    decoded.Name = name->get<std::string>();
  }
  if (auto arguments = params->find("arguments"); arguments != params->end() && !arguments->is_null()) {
    if (!arguments->is_object()) return std::nullopt;
    decoded.Arguments = *arguments;
  }
  return decoded;
}

utils::OrderedJson listToolSchema() {
  return {{"type", "object"}, {"properties", utils::OrderedJson::object()}, {"additionalProperties", false}};
}

utils::OrderedJson readToolSchema() {
  utils::OrderedJson slug{{"type", "string"}, {"description", "Slug do agente, por exemplo dev-backend."}};
  return {{"type", "object"},
          {"properties", {{"slug", slug}}},
          {"required", utils::OrderedJson::array({"slug"})},
          {"additionalProperties", false}};
}

// The trimmed slug argument, or nullopt when it is missing, not a text or
// blank.
std::optional<std::string> slugArgument(const utils::Json& arguments) {
  auto slug = arguments.find("slug");
  if (slug == arguments.end() || !slug->is_string()) return std::nullopt;
  std::string trimmed = cloud::TrimSpace(slug->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

template <class T>
utils::OrderedJson recordResult(const Result<T>& answer) {
  if (!answer) return toolResult(answer.error().message(), true);
  return toolResult(utils::DumpJSON(utils::OrderedJson(*answer), 2));
}

}  // namespace

utils::OrderedJson toolDescriptions() {
  return utils::OrderedJson::array({
      {{"name", kListTool},
       {"description", "Lista agentes PRO disponíveis na Zelvo Cloud."},
       {"inputSchema", listToolSchema()}},
      {{"name", kReadTool},
       {"description", "Lê instruções e pacote operacional de um agente PRO pelo slug."},
       {"inputSchema", readToolSchema()}},
  });
}

utils::OrderedJson toolResult(std::string_view text, bool is_error) {
  utils::OrderedJson result{
      {"content", utils::OrderedJson::array({{{"type", "text"}, {"text", std::string(text)}}})}};
  if (is_error) result["isError"] = true;
  return result;
}

utils::OrderedJson callTool(const Context& ctx, cloud::Client& client, const std::optional<utils::Json>& params) {
  auto call = decodeParams(params);
  if (!call) return toolResult(kInvalidParams, true);

  // Any failure, an unreadable session file included, asks for a login.
  auto loaded = cloud::LoadSession();
  if (!loaded) return toolResult(kLoginRequired, true);
  // The stored session's service wins over the address given at start.
  if (loaded->BaseURL != client.BaseURL()) client = cloud::NewClient(loaded->BaseURL);

  cloud::Session session = *loaded;
  auto status = client.Status(ctx, session);
  cloud::SaveSessionIfChanged(*loaded, session);
  if (!status) return toolResult(status.error().message(), true);

  const cloud::Session confirmed = session;
  if (call->Name == kListTool) {
    auto agents = client.ListCloudAgents(ctx, session);
    cloud::SaveSessionIfChanged(confirmed, session);
    return recordResult(agents);
  }
  if (call->Name == kReadTool) {
    auto slug = slugArgument(call->Arguments);
    if (!slug) return toolResult(kSlugRequired, true);
    auto agent = client.GetCloudAgent(ctx, session, *slug);
    cloud::SaveSessionIfChanged(confirmed, session);
    return recordResult(agent);
  }
  return toolResult(kUnknownTool, true);
}

}  // namespace zelvo::cloud_agents
