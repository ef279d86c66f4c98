/*
 * Turns a manifest and its entries into JSON objects whose keys come out in the order they are
 * assigned here, because OrderedJson keeps insertion order.
 */
#include "utils/manifest.hpp"

namespace zelvo::utils {

OrderedJson ManifestEntryToJSON(const ManifestEntry& entry) {
  OrderedJson json = OrderedJson::object();
  json["path"] = entry.Path;
  // An empty checksum, backup or target leaves its key out altogether; the other keys are written
  // even when empty.
  if (!entry.Checksum.empty()) json["checksum"] = entry.Checksum;
  json["strategy"] = entry.Strategy;
  json["action"] = entry.Action;
  if (!entry.Backup.empty()) json["backup"] = entry.Backup;
  if (!entry.Target.empty()) json["target"] = entry.Target;
  return json;
}

OrderedJson ManifestToJSON(const Manifest& manifest) {
  OrderedJson files = OrderedJson::array();
  for (const ManifestEntry& entry : manifest.Files) files.push_back(ManifestEntryToJSON(entry));
  OrderedJson json = OrderedJson::object();
  json["version"] = manifest.Version;
  json["generated_at"] = manifest.GeneratedAt;
  json["dry_run"] = manifest.DryRun;
  json["files"] = std::move(files);
  return json;
}

}  // namespace zelvo::utils
