/*
 * Reads the manifest from JSON into a sorted map, writes it back and computes its fingerprint. On
 * loading, a parse error and a DecodeError both become a failed Result that names the file's path,
 * so the exception does not reach the caller. Saving and fingerprinting both walk the map in key
 * order, so their result depends on the entries and not on the order in which they were inserted.
 */
#include "workspace/files_manifest.hpp"

#include "cloud/json_decode.hpp"
#include "utils/clean_path.hpp"
#include "utils/digest.hpp"
#include "utils/json.hpp"
#include "workspace/json_file.hpp"

namespace zelvo::workspace {
namespace {

void DecodeManifest(const utils::Json& value, FilesManifest& manifest) {
  // A file that holds just null counts as an empty manifest; another value that is not an object
  // is an error.
  if (value.is_null()) return;
  if (!value.is_object()) cloud::ThrowWrongType("files-manifest.json", "objeto", value);
  for (const auto& [path, member] : value.items()) {
    cloud::FieldReader fields(member, path);
    ManifestEntry entry;
    fields.Text("hash", entry.hash);
    fields.Integer("revision", entry.revision);
    fields.Text("updatedAt", entry.updated_at);
    manifest[path] = std::move(entry);
  }
}

// Each field with its length first, so no two manifests hash the same bytes.
void AddField(utils::SHA256Stream& stream, std::string_view field) {
  // The fields "ab" and "c" give 2:ab1:c, while "a" and "bc" give 1:a2:bc; joined bare, both pairs
  // would be abc.
  const std::string length = std::to_string(field.size()) + ":";
  stream.Update(length);
  stream.Update(field);
}

}  // namespace

Result<FilesManifest> LoadFilesManifest(const std::string& root) {
  FilesManifest manifest;
  const std::string path = utils::JoinPath(root, kManifestFile);
  auto content = ZELVO_TRY(ReadOptionalFile(path));
  if (!content) return manifest;
  auto json = utils::ParseJSON(*content);
  if (!json) return Fail(Errorf("manifesto do Workspace inválido em {}: {}", path, json.error().message()));
  try {
    DecodeManifest(*json, manifest);
  } catch (const cloud::DecodeError& error) {
    return Fail(Errorf("manifesto do Workspace inválido em {}: {}", path, error.what()));
  }
  return manifest;
}

Result<void> SaveFilesManifest(const std::string& root, const FilesManifest& manifest) {
  // The map's paths are sorted and unique already: appending them keeps the
  // file's order without the ordered object's search for each key, which
  // made saving a large manifest quadratic.
  utils::OrderedJson json = utils::OrderedJson::object();
  auto& members = json.get_ref<utils::OrderedJson::object_t&>();
  members.reserve(manifest.size());
  for (const auto& [path, entry] : manifest) {
    members.Container::emplace_back(
        path, utils::OrderedJson{{"hash", entry.hash}, {"revision", entry.revision}, {"updatedAt", entry.updated_at}});
  }
  return WriteJSONFile(root, kManifestFile, json);
}

std::string ManifestFingerprint(const FilesManifest& manifest) {
  utils::SHA256Stream stream;
  for (const auto& [path, entry] : manifest) {
    // The order of these fields is part of the digest: reordering them changes the fingerprint of
    // an unchanged manifest.
    AddField(stream, path);
    AddField(stream, entry.hash);
    AddField(stream, std::to_string(entry.revision));
    AddField(stream, entry.updated_at);
  }
  return stream.HexDigest();
}

}  // namespace zelvo::workspace
