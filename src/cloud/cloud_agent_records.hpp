// The cloud-agent packages of the service: a summary per agent in the
// catalogue and the whole package in the detail.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "utils/json.hpp"

namespace zelvo::cloud {

struct CloudAgentSummary {
  std::string Slug;         // "slug"
  std::string Name;         // "name"
  std::string Role;         // "role"
  std::string Description;  // "description"
  std::string Version;      // "version", optional
  std::string Runtime;      // "runtime", optional
  std::string Type;         // "type", optional
  std::string Phase;        // "phase", optional
  std::string Checksum;     // "checksum", optional
  std::string Content;      // "content", optional
  std::optional<std::string> PackagePath;  // "packagePath": text, or null when absent
};

struct CloudAgentFile {
  std::string Path;     // "path"
  std::string Content;  // "content"
};

// The summary's members at the top level, then the package.
struct CloudAgentDetail : CloudAgentSummary {
  std::string Instructions;                  // "instructions"
  std::vector<CloudAgentFile> PackageFiles;  // "packageFiles": null when there are none
  std::string GlobalInstructions;            // "globalInstructions"
};

void to_json(utils::OrderedJson& json, const CloudAgentSummary& record);
void to_json(utils::OrderedJson& json, const CloudAgentFile& record);
void to_json(utils::OrderedJson& json, const CloudAgentDetail& record);

void DecodeValue(const utils::Json& value, CloudAgentSummary& record);
void DecodeValue(const utils::Json& value, CloudAgentFile& record);
void DecodeValue(const utils::Json& value, CloudAgentDetail& record);

}  // namespace zelvo::cloud
