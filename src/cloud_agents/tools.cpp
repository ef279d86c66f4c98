/*
 * Carries out the tools/call requests of the MCP server and describes its two tools. A call passes
 * through fixed stages: its parameters are decoded, the stored session is loaded, the service
 * confirms that session, and only then is the tool chosen by name. An unknown tool is therefore
 * reported only to a caller whose login works. The client may change the session during a request,
 * so it is compared with the last saved copy and stored after each one, before the outcome is
 * looked at.
 */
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

struct ToolCallParams {
  std::string name;       // "name"
  utils::Json arguments;  // "arguments": an object (empty when absent or null)
};

// Absent or null parameters decode as an empty call (no name); anything
// else must be an object with a text name and object arguments.
std::optional<ToolCallParams> DecodeParams(const std::optional<utils::Json>& params) {
  if (!params) return std::nullopt;
  ToolCallParams decoded{.arguments = utils::Json::object()};
  if (params->is_null()) return decoded;
  if (!params->is_object()) return std::nullopt;
  // A missing or null name stays empty and is not refused here; it matches neither tool at the end
  // of CallTool.
  if (auto name = params->find("name"); name != params->end() && !name->is_null()) {
    if (!name->is_string()) return std::nullopt;
    decoded.name = name->get<std::string>();
  }
  if (auto arguments = params->find("arguments"); arguments != params->end() && !arguments->is_null()) {
    if (!arguments->is_object()) return std::nullopt;
    decoded.arguments = *arguments;
  }
  return decoded;
}

utils::OrderedJson ListToolSchema() {
  return {{"type", "object"}, {"properties", utils::OrderedJson::object()}, {"additionalProperties", false}};
}

utils::OrderedJson ReadToolSchema() {
  utils::OrderedJson slug{{"type", "string"}, {"description", "Slug do agente, por exemplo dev-backend."}};
  // Brace lists of pairs that start with a text become JSON objects, so the list of required names
  // is spelled out as an array rather than left to the library's deduction.
  return {{"type", "object"},
          {"properties", {{"slug", slug}}},
          {"required", utils::OrderedJson::array({"slug"})},
          {"additionalProperties", false}};
}

// The trimmed slug argument, or nullopt when it is missing, not a text or
// blank.
std::optional<std::string> SlugArgument(const utils::Json& arguments) {
  auto slug = arguments.find("slug");
  if (slug == arguments.end() || !slug->is_string()) return std::nullopt;
  std::string trimmed = cloud::TrimSpace(slug->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// The record is written as indented JSON and then placed as a text inside the tool result, so a
// client has to parse that text a second time to get at the fields.
template <class T>
utils::OrderedJson RecordResult(const Result<T>& answer) {
  if (!answer) return ToolResult(answer.error().message(), true);
  return ToolResult(utils::DumpJSON(utils::OrderedJson(*answer), 2));
}

}  // namespace

utils::OrderedJson ToolDescriptions() {
  return utils::OrderedJson::array({
      {{"name", kListTool},
       {"description", "Lista agentes PRO disponíveis na Zelvo Cloud."},
       {"inputSchema", ListToolSchema()}},
      {{"name", kReadTool},
       {"description", "Lê instruções e pacote operacional de um agente PRO pelo slug."},
       {"inputSchema", ReadToolSchema()}},
  });
}

utils::OrderedJson ToolResult(std::string_view text, bool is_error) {
  utils::OrderedJson result{
      {"content", utils::OrderedJson::array({{{"type", "text"}, {"text", std::string(text)}}})}};
  // The member is left out on success rather than written as false.
  if (is_error) result["isError"] = true;
  return result;
}

utils::OrderedJson CallTool(const Context& ctx, const cloud::Access& access, cloud::Client& client,
                            const std::optional<utils::Json>& params) {
  auto call = DecodeParams(params);
  if (!call) return ToolResult(kInvalidParams, true);

  // Any failure, an unreadable session file included, asks for a login.
  auto loaded = cloud::LoadSession(access.environment);
  if (!loaded) return ToolResult(kLoginRequired, true);
  // The stored session's service wins over the address given at start.
  if (loaded->base_url != client.BaseURL()) client = cloud::NewClient(access, loaded->base_url);

  // The loaded session is kept untouched as the picture of what is stored, while the copy is the
  // one handed to the client.
  cloud::Session session = *loaded;
  auto status = client.Status(ctx, session);
  // Saving comes before the error check so that a session changed during a failed request is not
  // lost.
  cloud::SaveSessionIfChanged(access, *loaded, session);
  if (!status) return ToolResult(status.error().message(), true);

  // What the status request changed is already stored, so this copy becomes the new baseline.
  // Comparing with the loaded session again would repeat that save even if the next request
  // changed nothing.
  const cloud::Session confirmed = session;
  if (call->name == kListTool) {
    auto agents = client.ListCloudAgents(ctx, session);
    cloud::SaveSessionIfChanged(access, confirmed, session);
    return RecordResult(agents);
  }
  if (call->name == kReadTool) {
    auto slug = SlugArgument(call->arguments);
    if (!slug) return ToolResult(kSlugRequired, true);
    auto agent = client.GetCloudAgent(ctx, session, *slug);
    cloud::SaveSessionIfChanged(access, confirmed, session);
    return RecordResult(agent);
  }
  return ToolResult(kUnknownTool, true);
}

}  // namespace zelvo::cloud_agents
