// What a folder last agreed on with its workspace, per file:
// <folder>/.zelvo/files-manifest.json, one member per relative path.
#pragma once

#include <map>
#include <string>

#include "utils/error.hpp"

namespace zelvo::workspace {

inline constexpr std::string_view kManifestFile = ".zelvo/files-manifest.json";

struct ManifestEntry {
  std::string hash;        // "hash": SHA-256, lower-case hexadecimal
  long long revision = 0;  // "revision"
  std::string updated_at;  // "updatedAt"
};

// Ordered by relative path, as the file is written.
using FilesManifest = std::map<std::string, ManifestEntry>;

// A missing file is an empty manifest.
Result<FilesManifest> LoadFilesManifest(const std::string& root);
Result<void> SaveFilesManifest(const std::string& root, const FilesManifest& manifest);

// A digest of every entry: equal fingerprints mean equal manifests, so a
// sync that changed nothing can leave the file alone without keeping a
// second copy of a manifest of tens of thousands of entries.
std::string ManifestFingerprint(const FilesManifest& manifest);

}  // namespace zelvo::workspace
