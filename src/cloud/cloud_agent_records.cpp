#include "cloud/cloud_agent_records.hpp"

#include "cloud/json_decode.hpp"
#include "cloud/record_writer.hpp"

namespace zelvo::cloud {

void to_json(utils::OrderedJson& json, const CloudAgentSummary& r) {
  json = RecordWriter()
             .Always("slug", r.Slug)
             .Always("name", r.Name)
             .Always("role", r.Role)
             .Always("description", r.Description)
             .Optional("version", r.Version)
             .Optional("runtime", r.Runtime)
             .Optional("type", r.Type)
             .Optional("phase", r.Phase)
             .Optional("checksum", r.Checksum)
             .Optional("content", r.Content)
             .Always("packagePath", r.PackagePath ? utils::OrderedJson(*r.PackagePath) : utils::OrderedJson())
             .Done();
}

void to_json(utils::OrderedJson& json, const CloudAgentFile& r) {
  json = utils::OrderedJson{{"path", r.Path}, {"content", r.Content}};
}

void to_json(utils::OrderedJson& json, const CloudAgentDetail& r) {
  to_json(json, static_cast<const CloudAgentSummary&>(r));
  json["instructions"] = r.Instructions;
  if (r.PackageFiles.empty()) {
    json["packageFiles"] = nullptr;
  } else {
    json["packageFiles"] = utils::OrderedJson::array();
    for (const auto& file : r.PackageFiles) json["packageFiles"].push_back(file);
  }
  json["globalInstructions"] = r.GlobalInstructions;
}

void DecodeValue(const utils::Json& value, CloudAgentSummary& r) {
  FieldReader reader(value, "CloudAgent");
  reader.Text("slug", r.Slug);
  reader.Text("name", r.Name);
  reader.Text("role", r.Role);
  reader.Text("description", r.Description);
  reader.Text("version", r.Version);
  reader.Text("runtime", r.Runtime);
  reader.Text("type", r.Type);
  reader.Text("phase", r.Phase);
  reader.Text("checksum", r.Checksum);
  reader.Text("content", r.Content);
  std::string path;
  bool present = false;
  reader.NullableText("packagePath", path, present);
  if (present) r.PackagePath = path;
}

void DecodeValue(const utils::Json& value, CloudAgentFile& r) {
  FieldReader reader(value, "CloudAgentFile");
  reader.Text("path", r.Path);
  reader.Text("content", r.Content);
}

void DecodeValue(const utils::Json& value, CloudAgentDetail& r) {
  DecodeValue(value, static_cast<CloudAgentSummary&>(r));
  FieldReader reader(value, "CloudAgentDetail");
  reader.Text("instructions", r.Instructions);
  reader.List("packageFiles", r.PackageFiles);
  reader.Text("globalInstructions", r.GlobalInstructions);
}

}  // namespace zelvo::cloud
