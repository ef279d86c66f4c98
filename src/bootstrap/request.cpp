#include "bootstrap/request.hpp"

#include "bootstrap/scan.hpp"
#include "cloud/record_fields.hpp"
#include "utils/clean_path.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::bootstrap {
namespace {

std::string Trimmed(std::string_view text) { return std::string(utils::TrimSpace(text)); }

Error TypeError(const char* key, const char* type) {
  return Errorf("campo {} inválido: esperado {}", key, type);
}

Result<void> ReadText(const utils::Json& json, const char* key, std::string& out) {
  auto found = json.find(key);
  if (found == json.end() || found->is_null()) return {};
  if (!found->is_string()) return Fail(TypeError(key, "texto"));
  out = found->get<std::string>();
  return {};
}

}  // namespace

const std::vector<std::string>& BootstrapItemKeys() {
  static const std::vector<std::string> keys{"architecture", "domains", "flows", "adrs", "knowledge", "memory"};
  return keys;
}

void to_json(utils::OrderedJson& json, const BootstrapFileItem& item) {
  json = utils::OrderedJson{{"path", item.Path}, {"status", item.Status}};
}

void to_json(utils::OrderedJson& json, const BootstrapRequest& r) {
  using R = BootstrapRequest;
  static constexpr auto kFields = std::tuple{
      cloud::Always("project_path", &R::ProjectPath),
      cloud::Always("project_name", &R::ProjectName),
      cloud::Always("runtime", &R::Runtime),
      cloud::OmitEmpty("destination", &R::Destination),
      cloud::OmitEmpty("workspace_id", &R::WorkspaceID),
      cloud::OmitEmpty("workspace_name", &R::WorkspaceName),
      cloud::OmitEmpty("workspace_path", &R::WorkspacePath),
      cloud::Always("items", &R::Items),
      cloud::Always("allow_dangerous_read_only", &R::AllowDangerousReadOnly),
      cloud::OmitEmpty("exclusions", &R::Exclusions),
      cloud::OmitEmpty("metadata", &R::Metadata),
      cloud::OmitEmpty("files", &R::Files),
  };
  json = cloud::EncodeRecord(r, kFields);
}

Result<BootstrapFileItem> DecodeBootstrapFileItem(const utils::Json& json) {
  if (!json.is_object()) return Fail(TypeError("files", "objeto"));
  BootstrapFileItem item;
  ZELVO_TRY(ReadText(json, "path", item.Path));
  ZELVO_TRY(ReadText(json, "status", item.Status));
  return item;
}

Result<BootstrapRequest> DecodeBootstrapRequest(const utils::Json& json) {
  if (!json.is_object()) return Fail("pedido de Bootstrap inválido: esperado um objeto JSON");
  BootstrapRequest r;
  ZELVO_TRY(ReadText(json, "project_path", r.ProjectPath));
  ZELVO_TRY(ReadText(json, "project_name", r.ProjectName));
  ZELVO_TRY(ReadText(json, "runtime", r.Runtime));
  ZELVO_TRY(ReadText(json, "destination", r.Destination));
  ZELVO_TRY(ReadText(json, "workspace_id", r.WorkspaceID));
  ZELVO_TRY(ReadText(json, "workspace_name", r.WorkspaceName));
  ZELVO_TRY(ReadText(json, "workspace_path", r.WorkspacePath));
  if (auto items = json.find("items"); items != json.end() && !items->is_null()) {
    if (!items->is_object()) return Fail(TypeError("items", "objeto"));
    for (const auto& [key, value] : items->items()) {
      if (!value.is_boolean()) return Fail(TypeError("items", "valores booleanos"));
      r.Items[key] = value.get<bool>();
    }
  }
  if (auto flag = json.find("allow_dangerous_read_only"); flag != json.end() && !flag->is_null()) {
    if (!flag->is_boolean()) return Fail(TypeError("allow_dangerous_read_only", "booleano"));
    r.AllowDangerousReadOnly = flag->get<bool>();
  }
  if (auto list = json.find("exclusions"); list != json.end() && !list->is_null()) {
    if (!list->is_array()) return Fail(TypeError("exclusions", "lista de textos"));
    for (const auto& value : *list) {
      if (!value.is_string()) return Fail(TypeError("exclusions", "lista de textos"));
      r.Exclusions.push_back(value.get<std::string>());
    }
  }
  if (auto map = json.find("metadata"); map != json.end() && !map->is_null()) {
    if (!map->is_object()) return Fail(TypeError("metadata", "objeto de textos"));
    for (const auto& [key, value] : map->items()) {
      if (!value.is_string()) return Fail(TypeError("metadata", "objeto de textos"));
      r.Metadata[key] = value.get<std::string>();
    }
  }
  if (auto files = json.find("files"); files != json.end() && !files->is_null()) {
    if (!files->is_array()) return Fail(TypeError("files", "lista"));
    for (const auto& value : *files) r.Files.push_back(ZELVO_TRY(DecodeBootstrapFileItem(value)));
  }
  return r;
}

Result<BootstrapRequest> normalizeBootstrapRequest(const BootstrapRequest& request) {
  BootstrapRequest r = request;
  r.ProjectPath = ZELVO_TRY(utils::ExpandPath(request.ProjectPath));
  if (!utils::IsDir(r.ProjectPath)) return Fail(Errorf("pasta do projeto inválida: {}", r.ProjectPath));

  r.ProjectName = Trimmed(request.ProjectName);
  if (r.ProjectName.empty()) r.ProjectName = utils::BaseName(r.ProjectPath);

  r.runtime = ZELVO_TRY(config::ParseRuntime(request.Runtime));
  r.Runtime = config::RuntimeText(r.runtime);

  // A workspace id alone is enough to ask for the workspace.
  if (utils::IsBlank(request.Destination) && !utils::IsBlank(request.WorkspaceID)) {
    r.destination = BootstrapDestination::kWorkspace;
  } else {
    r.destination = ZELVO_TRY(ParseBootstrapDestination(request.Destination));
  }
  r.Destination = BootstrapDestinationText(r.destination);

  r.WorkspaceID = Trimmed(request.WorkspaceID);
  r.WorkspaceName = Trimmed(request.WorkspaceName);
  r.WorkspacePath = Trimmed(request.WorkspacePath);
  if (r.destination == BootstrapDestination::kWorkspace) {
    if (r.WorkspaceID.empty()) return Fail("workspace_id obrigatório quando o destino é Workspace");
    if (r.WorkspaceName.empty()) r.WorkspaceName = r.WorkspaceID;
  }

  for (const std::string& key : BootstrapItemKeys()) r.Items.try_emplace(key, true);
  if (r.Exclusions.empty()) r.Exclusions = defaultBootstrapExcludes();
  return r;
}

Result<std::string> resolveBootstrapTargetPath(const std::string& vault_path, const BootstrapRequest& request) {
  if (request.destination != BootstrapDestination::kWorkspace) return vault_path;
  if (utils::IsBlank(request.WorkspacePath)) return Fail("workspace_path obrigatório quando o destino é Workspace");
  const std::string path = ZELVO_TRY(utils::ExpandPath(request.WorkspacePath));
  if (!utils::IsDir(path)) return Fail(Errorf("pasta local do Workspace não encontrada: {}", path));
  return path;
}

}  // namespace zelvo::bootstrap
