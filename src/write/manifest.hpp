// The record of every decision a write session made, written to
// <project>/.zelvo/manifest.json.
#pragma once

#include <string>
#include <vector>

#include "utils/json.hpp"

namespace zelvo::write {

struct ManifestEntry {
  std::string path;      // the path asked for, after folder aliasing, in display form
  std::string checksum;  // SHA-256 of the content written or proposed; empty for folders
  std::string strategy;
  std::string action;
  std::string backup;  // where the previous content was copied; empty when none
  std::string target;  // where the content went
};

struct Manifest {
  std::string version = "1";
  std::string generated_at;  // GeneratedAt; RFC 3339, the session start
  bool dry_run = false;      // DryRun
  std::vector<ManifestEntry> files;
};

// Keys in the file's order; empty checksum, backup and target are omitted.
utils::OrderedJson ManifestEntryToJSON(const ManifestEntry& entry);
utils::OrderedJson ManifestToJSON(const Manifest& manifest);

}  // namespace zelvo::write
