// The targets the sequence's events name: the desktop app keys its rows on
// them, and the terminal listeners choose their lines by them.
#pragma once

namespace zelvo::provision::target {

inline constexpr const char* kNode = "node";
inline constexpr const char* kClaude = "claude";
inline constexpr const char* kCodex = "codex";
// Installing Obsidian and registering the vault in it.
inline constexpr const char* kObsidian = "obsidian";
// Installing the MCP server packages.
inline constexpr const char* kMCPServers = "filesystem-mcp";
inline constexpr const char* kVault = "vault";
inline constexpr const char* kClaudeConfig = "claude-config";
inline constexpr const char* kCodexConfig = "codex-config";
inline constexpr const char* kMCPConfig = "mcp-config";
inline constexpr const char* kSave = "save";
inline constexpr const char* kValidation = "validation";

}  // namespace zelvo::provision::target
