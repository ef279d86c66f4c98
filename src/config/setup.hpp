// The project setup record: the seven persona names, the vault path, the
// runtime choice, the two MCP switches and the project folder. Its field names
// are also the placeholders of the embedded templates.
#pragma once

#include <string>

#include "utils/error.hpp"

namespace zelvo::config {

// Which AI runtimes to configure: "claude", "codex" or "both".
class AgentChoice {
 public:
  AgentChoice() = default;
  AgentChoice(std::string value) : value_(std::move(value)) {}  // NOLINT: a plain text value

  const std::string& String() const { return value_; }
  bool WantsClaude() const { return value_ == "claude" || value_ == "both"; }
  bool WantsCodex() const { return value_ == "codex" || value_ == "both"; }
  bool operator==(const AgentChoice&) const = default;

 private:
  std::string value_;
};

struct Setup {
  std::string SupervisorName;
  std::string TechLeadName;
  std::string OrchestratorName;  // legacy alias of SupervisorName, read but never written
  std::string BackendName;
  std::string FrontendName;
  std::string ArchitectName;  // legacy alias of TechLeadName, read but never written
  std::string QAName;
  std::string KnowledgeName;
  std::string BootloaderName;
  std::string VaultPath;
  AgentChoice Agent;
  bool MCPFilesystem = false;
  bool MCPMemory = false;
  std::string ProjectDir;

  // Fills blank fields with their defaults; the vault path and the MCP
  // switches are never changed.
  void ApplyDefaults(const std::string& project_dir);
  Result<void> Validate() const;
};

// The built-in default record for a project folder.
Setup DefaultSetup(const std::string& project_dir);

// <project>/.zelvo/config.json
std::string ConfigPath(const std::string& project_dir);

Result<AgentChoice> ParseAgentChoice(const std::string& value);

}  // namespace zelvo::config
