// The record of every decision a write session made, written to
// <project>/.zelvo/manifest.json.
#pragma once

#include <string>
#include <vector>

#include "utils/json.hpp"

namespace zelvo::write {

struct ManifestEntry {
  std::string Path;      // the path asked for, after folder aliasing, in display form
  std::string Checksum;  // SHA-256 of the content written or proposed; empty for folders
  std::string Strategy;
  std::string Action;
  std::string Backup;  // where the previous content was copied; empty when none
  std::string Target;  // where the content went
};

struct Manifest {
  std::string Version = "1";
  std::string GeneratedAt;  // RFC 3339, the session start
  bool DryRun = false;
  std::vector<ManifestEntry> Files;
};

// Keys in the file's order; empty checksum, backup and target are omitted.
utils::OrderedJson ManifestEntryToJSON(const ManifestEntry& entry);
utils::OrderedJson ManifestToJSON(const Manifest& manifest);

}  // namespace zelvo::write
