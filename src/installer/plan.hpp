// Install plans: what an install will do, described for the user before it
// is confirmed. The command texts are display text only; what actually runs
// is built separately (elevated runs drop "sudo" when already root).
#pragma once

#include <string>
#include <vector>

namespace zelvo::installer {

struct InstallPlan {
  std::string name;    // the tool, as shown to the user
  std::string method;  // how it is installed
  std::vector<std::string> commands;
  bool requires_admin = false;  // RequiresAdmin
  std::vector<std::string> notes;

  bool operator==(const InstallPlan&) const = default;
};

// The npm packages the installer puts in place.
inline constexpr const char* kClaudePackage = "@anthropic-ai/claude-code";
inline constexpr const char* kCodexPackage = "@openai/codex";
inline constexpr const char* kFilesystemMCPPackage = "@modelcontextprotocol/server-filesystem";
inline constexpr const char* kMemoryMCPPackage = "@modelcontextprotocol/server-memory";

// Node.js and npm through a package manager: "apt-get", "dnf", "yum" or
// "pacman" (the command name); `method` is the manager's display name.
InstallPlan NodePlan(const std::string& command, const std::string& method);

// The plans of the global npm installs; `npm` is the npm command as found.
InstallPlan ClaudePlan(const std::string& npm);
InstallPlan CodexPlan(const std::string& npm);
InstallPlan MCPPlan(const std::string& npm, const std::vector<std::string>& packages);

// The Obsidian AppImage downloaded from `url` into `app_image`.
InstallPlan ObsidianPlan(const std::string& url, const std::string& app_image);

}  // namespace zelvo::installer
