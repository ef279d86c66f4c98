// The cloud-agent packages of the service: a summary per agent in the
// catalogue and the whole package in the detail.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "utils/json.hpp"

namespace zelvo::cloud {

struct CloudAgentSummary {
  std::string slug;                         // "slug"
  std::string name;                         // "name"
  std::string role;                         // "role"
  std::string description;                  // "description"
  std::string version;                      // "version", optional
  std::string runtime;                      // "runtime", optional
  std::string type;                         // "type", optional
  std::string phase;                        // "phase", optional
  std::string checksum;                     // "checksum", optional
  std::string content;                      // "content", optional
  std::optional<std::string> package_path;  // PackagePath; "packagePath": text, or null when absent
};

struct CloudAgentFile {
  std::string path;     // "path"
  std::string content;  // "content"
};

// The summary's members at the top level, then the package.
struct CloudAgentDetail : CloudAgentSummary {
  std::string instructions;                   // "instructions"
  std::vector<CloudAgentFile> package_files;  // PackageFiles; "packageFiles": null when there are none
  std::string global_instructions;            // GlobalInstructions; "globalInstructions"
};

void to_json(utils::OrderedJson& json, const CloudAgentSummary& record);
void to_json(utils::OrderedJson& json, const CloudAgentFile& record);
void to_json(utils::OrderedJson& json, const CloudAgentDetail& record);

void DecodeValue(const utils::Json& value, CloudAgentSummary& record);
void DecodeValue(const utils::Json& value, CloudAgentFile& record);
void DecodeValue(const utils::Json& value, CloudAgentDetail& record);

}  // namespace zelvo::cloud
