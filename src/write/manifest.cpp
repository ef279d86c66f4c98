/*
 * Turns recorded decisions into one JSON document: each entry becomes its own object, the objects
 * go into an array, and the array is placed last under the session's header values.
 */
#include "write/manifest.hpp"

namespace zelvo::write {

utils::OrderedJson ManifestEntryToJSON(const ManifestEntry& entry) {
  utils::OrderedJson json = utils::OrderedJson::object();
  json["path"] = entry.path;
  if (!entry.checksum.empty()) json["checksum"] = entry.checksum;
  json["strategy"] = entry.strategy;
  json["action"] = entry.action;
  if (!entry.backup.empty()) json["backup"] = entry.backup;
  if (!entry.target.empty()) json["target"] = entry.target;
  return json;
}

utils::OrderedJson ManifestToJSON(const Manifest& manifest) {
  utils::OrderedJson files = utils::OrderedJson::array();
  // Entries keep the order in which they were recorded, so a path decided twice appears twice.
  for (const ManifestEntry& entry : manifest.files) files.push_back(ManifestEntryToJSON(entry));
  utils::OrderedJson json = utils::OrderedJson::object();
  json["version"] = manifest.version;
  json["generated_at"] = manifest.generated_at;
  json["dry_run"] = manifest.dry_run;
  json["files"] = std::move(files);
  return json;
}

}  // namespace zelvo::write
