#include "write/manifest.hpp"

namespace zelvo::write {

utils::OrderedJson ManifestEntryToJSON(const ManifestEntry& entry) {
  utils::OrderedJson json = utils::OrderedJson::object();
  json["path"] = entry.Path;
  if (!entry.Checksum.empty()) json["checksum"] = entry.Checksum;
  json["strategy"] = entry.Strategy;
  json["action"] = entry.Action;
  if (!entry.Backup.empty()) json["backup"] = entry.Backup;
  if (!entry.Target.empty()) json["target"] = entry.Target;
  return json;
}

utils::OrderedJson ManifestToJSON(const Manifest& manifest) {
  utils::OrderedJson files = utils::OrderedJson::array();
  for (const ManifestEntry& entry : manifest.Files) files.push_back(ManifestEntryToJSON(entry));
  utils::OrderedJson json = utils::OrderedJson::object();
  json["version"] = manifest.Version;
  json["generated_at"] = manifest.GeneratedAt;
  json["dry_run"] = manifest.DryRun;
  json["files"] = std::move(files);
  return json;
}

}  // namespace zelvo::write
