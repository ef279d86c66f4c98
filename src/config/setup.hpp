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
  std::string supervisor_name;    // SupervisorName
  std::string tech_lead_name;     // TechLeadName
  std::string orchestrator_name;  // OrchestratorName; legacy alias of SupervisorName, read but never written
  std::string backend_name;       // BackendName
  std::string frontend_name;      // FrontendName
  std::string architect_name;     // ArchitectName; legacy alias of TechLeadName, read but never written
  std::string qa_name;            // QAName
  std::string knowledge_name;     // KnowledgeName
  std::string bootloader_name;    // BootloaderName
  std::string vault_path;         // VaultPath
  AgentChoice agent;
  bool mcp_filesystem = false;  // MCPFilesystem
  bool mcp_memory = false;      // MCPMemory
  std::string project_dir;      // ProjectDir

  // Fills blank fields with their defaults; the vault path and the MCP
  // switches are never changed.
  void ApplyDefaults(const std::string& folder);
  Result<void> Validate() const;
};

// The built-in default record for a project folder.
Setup DefaultSetup(const std::string& project_dir);

// <project>/.zelvo/config.json
std::string ConfigPath(const std::string& project_dir);

Result<AgentChoice> ParseAgentChoice(const std::string& value);

}  // namespace zelvo::config
