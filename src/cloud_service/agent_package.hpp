// Cloud-agent packages: what an administrator publishes to the catalogue.
//
// A package is a folder:
//   agent.json                 {"slug", "name", "role", "description", "version", "runtime", "type", "phase"}
//                              (slug required: lower-case letters, digits and dashes)
//   instructions.md            the agent's instructions (required, not blank)
//   global-instructions.md     instructions for every phase (optional)
//   any other text file        a package file, by its path in the folder
// Hidden names are skipped; links, binary files and files over 2 MiB are
// refused, as are more than 200 package files or 8 MiB in all.
//
// The checksum is the SHA-256 of the package's canonical JSON (slug,
// version, instructions, global instructions and the files sorted by path),
// so the same package gives the same checksum wherever it is published.
#pragma once

#include <string>

#include "cloud/cloud_agent_records.hpp"
#include "cloud_service/store.hpp"
#include "utils/time_format.hpp"

namespace zelvo::cloud_service {

Result<cloud::CloudAgentDetail> ReadAgentFolder(const std::string& folder);

// "sha256:" followed by 64 hexadecimal characters.
std::string AgentChecksum(const cloud::CloudAgentDetail& agent);

// Reads the folder and stores the package under its slug (a package with the
// same slug is replaced). Returns what was published, checksum included.
Result<cloud::CloudAgentDetail> PublishAgentFolder(Store& store, const std::string& folder, utils::TimePoint now);

// Stores a package already read (its checksum is computed here).
Result<cloud::CloudAgentDetail> PublishAgent(Store& store, cloud::CloudAgentDetail agent, utils::TimePoint now);

}  // namespace zelvo::cloud_service
