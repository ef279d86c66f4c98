/*
 * Reads a bootstrap request from JSON, writes it back, and brings it to the canonical form the
 * engine acts on. Decoding checks member types and copies the values as given; an absent or null
 * member keeps its default. NormalizeBootstrapRequest then resolves paths, names, runtime and
 * destination, and returns the first problem it meets. ResolveBootstrapTargetPath comes last,
 * because it trusts the destination that normalising has settled.
 */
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

// Absent and null both succeed and leave `out` untouched, so the field's default stands. Another
// type fails: "runtime": 5 gives "campo runtime inválido: esperado texto".
Result<void> ReadText(const utils::Json& json, const char* key, std::string& out) {
  auto found = json.find(key);
  if (found == json.end() || found->is_null()) return {};
  if (!found->is_string()) return Fail(TypeError(key, "texto"));
  out = found->get<std::string>();
  return {};
}

}  // namespace

const std::vector<std::string>& BootstrapItemKeys() {
  // Built once on the first call and kept until the program ends, so callers may hold the
  // reference.
  static const std::vector<std::string> keys{"architecture", "domains", "flows", "adrs", "knowledge", "memory"};
  return keys;
}

void to_json(utils::OrderedJson& json, const BootstrapFileItem& item) {
  json = utils::OrderedJson{{"path", item.path}, {"status", item.status}};
}

void to_json(utils::OrderedJson& json, const BootstrapRequest& r) {
  using R = BootstrapRequest;
  // The resolved `runtime` and `destination` enums are not in the table; only their texts travel.
  // A request that has been through JSON therefore holds the default enums until it is normalised
  // again.
  static constexpr auto kFields = std::tuple{
      cloud::Always("project_path", &R::project_path),
      cloud::Always("project_name", &R::project_name),
      cloud::Always("runtime", &R::runtime_asked),
      cloud::OmitEmpty("destination", &R::destination_asked),
      cloud::OmitEmpty("workspace_id", &R::workspace_id),
      cloud::OmitEmpty("workspace_name", &R::workspace_name),
      cloud::OmitEmpty("workspace_path", &R::workspace_path),
      cloud::Always("items", &R::items),
      cloud::Always("allow_dangerous_read_only", &R::allow_dangerous_read_only),
      cloud::OmitEmpty("exclusions", &R::exclusions),
      cloud::OmitEmpty("metadata", &R::metadata),
      cloud::OmitEmpty("files", &R::files),
  };
  json = cloud::EncodeRecord(r, kFields);
}

Result<BootstrapFileItem> DecodeBootstrapFileItem(const utils::Json& json) {
  // An element of the wrong type is reported under "files"; a bad member inside it is reported
  // under its own name, "path" or "status".
  if (!json.is_object()) return Fail(TypeError("files", "objeto"));
  BootstrapFileItem item;
  ZELVO_TRY(ReadText(json, "path", item.path));
  ZELVO_TRY(ReadText(json, "status", item.status));
  return item;
}

Result<BootstrapRequest> DecodeBootstrapRequest(const utils::Json& json) {
  // Null is an error here, unlike a null member, which counts as absent.
  if (!json.is_object()) return Fail("pedido de Bootstrap inválido: esperado um objeto JSON");
  BootstrapRequest r;
  ZELVO_TRY(ReadText(json, "project_path", r.project_path));
  ZELVO_TRY(ReadText(json, "project_name", r.project_name));
  ZELVO_TRY(ReadText(json, "runtime", r.runtime_asked));
  ZELVO_TRY(ReadText(json, "destination", r.destination_asked));
  ZELVO_TRY(ReadText(json, "workspace_id", r.workspace_id));
  ZELVO_TRY(ReadText(json, "workspace_name", r.workspace_name));
  ZELVO_TRY(ReadText(json, "workspace_path", r.workspace_path));
  if (auto items = json.find("items"); items != json.end() && !items->is_null()) {
    if (!items->is_object()) return Fail(TypeError("items", "objeto"));
    for (const auto& [key, value] : items->items()) {
      // A null inside the map is refused, though "items": null as a whole counts as absent. Keys
      // are not compared with BootstrapItemKeys, so an unknown one is kept.
      if (!value.is_boolean()) return Fail(TypeError("items", "valores booleanos"));
      r.items[key] = value.get<bool>();
    }
  }
  if (auto flag = json.find("allow_dangerous_read_only"); flag != json.end() && !flag->is_null()) {
    if (!flag->is_boolean()) return Fail(TypeError("allow_dangerous_read_only", "booleano"));
    r.allow_dangerous_read_only = flag->get<bool>();
  }
  if (auto list = json.find("exclusions"); list != json.end() && !list->is_null()) {
    if (!list->is_array()) return Fail(TypeError("exclusions", "lista de textos"));
    for (const auto& value : *list) {
      if (!value.is_string()) return Fail(TypeError("exclusions", "lista de textos"));
      r.exclusions.push_back(value.get<std::string>());
    }
  }
  if (auto map = json.find("metadata"); map != json.end() && !map->is_null()) {
    if (!map->is_object()) return Fail(TypeError("metadata", "objeto de textos"));
    for (const auto& [key, value] : map->items()) {
      if (!value.is_string()) return Fail(TypeError("metadata", "objeto de textos"));
      r.metadata[key] = value.get<std::string>();
    }
  }
  if (auto files = json.find("files"); files != json.end() && !files->is_null()) {
    if (!files->is_array()) return Fail(TypeError("files", "lista"));
    // The first bad element ends the decoding; no partial list is returned.
    for (const auto& value : *files) r.files.push_back(ZELVO_TRY(DecodeBootstrapFileItem(value)));
  }
  return r;
}

Result<BootstrapRequest> NormalizeBootstrapRequest(const BootstrapRequest& request) {
  // The copy carries over what normalising does not touch: the read-only flag, `metadata` and
  // `files`.
  BootstrapRequest r = request;
  r.project_path = ZELVO_TRY(utils::ExpandPath(request.project_path));
  if (!utils::IsDir(r.project_path)) return Fail(Errorf("pasta do projeto inválida: {}", r.project_path));

  r.project_name = Trimmed(request.project_name);
  // Uses the expanded path, so this must follow ExpandPath: a blank name with the project in
  // /srv/shop becomes "shop".
  if (r.project_name.empty()) r.project_name = utils::BaseName(r.project_path);

  r.runtime = ZELVO_TRY(config::ParseRuntime(request.runtime_asked));
  r.runtime_asked = config::RuntimeText(r.runtime);

  // A workspace id alone is enough to ask for the workspace.
  if (utils::IsBlank(request.destination_asked) && !utils::IsBlank(request.workspace_id)) {
    r.destination = BootstrapDestination::kWorkspace;
  } else {
    // A stated destination is parsed even when a workspace id is present, so the id does not
    // override it.
    r.destination = ZELVO_TRY(ParseBootstrapDestination(request.destination_asked));
  }
  r.destination_asked = BootstrapDestinationText(r.destination);

  r.workspace_id = Trimmed(request.workspace_id);
  r.workspace_name = Trimmed(request.workspace_name);
  r.workspace_path = Trimmed(request.workspace_path);
  if (r.destination == BootstrapDestination::kWorkspace) {
    // Checked after trimming, so an id of spaces counts as missing. The workspace path is not
    // checked here; ResolveBootstrapTargetPath does that.
    if (r.workspace_id.empty()) return Fail("workspace_id obrigatório quando o destino é Workspace");
    if (r.workspace_name.empty()) r.workspace_name = r.workspace_id;
  }

  // try_emplace keeps an answer already given and fills in the rest as selected: {"adrs": false}
  // leaves adrs off and turns the other five on, and an empty map selects all six.
  for (const std::string& key : BootstrapItemKeys()) r.items.try_emplace(key, true);
  // The caller's list replaces the defaults instead of adding to them; an empty list means the
  // defaults.
  if (r.exclusions.empty()) r.exclusions = DefaultBootstrapExcludes();
  return r;
}

Result<std::string> ResolveBootstrapTargetPath(const std::string& vault_path, const BootstrapRequest& request) {
  // Reads the enum, not the asked text. A request that was decoded but not normalised still says
  // kVault here and would get the vault.
  if (request.destination != BootstrapDestination::kWorkspace) return vault_path;
  if (utils::IsBlank(request.workspace_path)) return Fail("workspace_path obrigatório quando o destino é Workspace");
  const std::string path = ZELVO_TRY(utils::ExpandPath(request.workspace_path));
  if (!utils::IsDir(path)) return Fail(Errorf("pasta local do Workspace não encontrada: {}", path));
  return path;
}

}  // namespace zelvo::bootstrap
