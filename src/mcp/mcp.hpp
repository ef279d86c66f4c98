// The MCP servers registered with both AI runtimes: the published filesystem
// server pointed at the vault, the published memory server keeping its graph
// in the vault, and zelvo's own cloud-agents server. Claude Code gets entries
// in <ClaudeDir>/mcp.json and, because that is where Claude Code itself
// reads them, the same entries under "mcpServers" of its .claude.json;
// Codex CLI gets marked blocks in <CodexDir>/config.toml, the rest of which
// stays the user's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/setup.hpp"
#include "edges/environment.hpp"
#include "utils/error.hpp"
#include "write/writer.hpp"

namespace zelvo::mcp {

// WriteClaudeConfig when the setup's runtime choice wants Claude Code, then
// WriteCodexConfig when it wants Codex CLI; the first error is returned.
// Every file goes through `writer`; the runtimes' folders are where the
// command's environment puts them.
Result<void> Ensure(write::Writer& writer, const edges::Environment& environment, bool force, const config::Setup& setup);

// Puts the servers the setup switches on into <ClaudeDir>/mcp.json, keeping
// the file's other servers (with `force`, dropping them), and into
// .claude.json, keeping everything else there.
Result<void> WriteClaudeConfig(write::Writer& writer, const edges::Environment& environment, bool force,
                               const config::Setup& setup);

// Replaces the "zelvo-ruvek" block of <CodexDir>/config.toml.
Result<void> WriteCodexConfig(write::Writer& writer, const edges::Environment& environment, const config::Setup& setup);

// Registers `zelvo mcp-cloud serve` with Claude Code, then with Codex CLI.
// `force` only governs the runtime folders; both files are always written.
Result<void> WriteCloudAgentsConfig(write::Writer& writer, const edges::Environment& environment, bool force);

// Whether a known agent configuration file mentions the published
// filesystem / memory server: both answers from one reading of each file
// (Claude Code's .claude.json can run to megabytes).
struct RegisteredServers {
  bool filesystem = false;
  bool memory = false;
};
RegisteredServers FindRegisteredServers(const edges::Environment& environment, const std::string& project_dir);

inline constexpr std::string_view kFilesystemPackage = "@modelcontextprotocol/server-filesystem";
inline constexpr std::string_view kMemoryPackage = "@modelcontextprotocol/server-memory";

// The MCP files of the runtimes `setup` wants (<ClaudeDir>/mcp.json for
// Claude Code, <CodexDir>/config.toml for Codex CLI) that do not mention
// `package`, in that order: each runtime reads only its own file.
std::vector<std::string> RuntimeFilesMissing(const edges::Environment& environment, const config::Setup& setup,
                                             std::string_view package);

// `existing` with the block between "# <marker>:start" and "# <marker>:end"
// replaced by `block`, or `block` appended after one empty line when the
// text holds no such block.
std::string ReplaceNamedManagedBlock(std::string_view existing, std::string_view block,
                                     std::string_view marker);
// The same for the MCP block, marker "zelvo-ruvek".
std::string ReplaceManagedBlock(std::string_view existing, std::string_view block);

// The Codex config.toml at `path` with the named block replaced, checked
// with a TOML reader: when the user's text was valid TOML and the result
// would not be (a start marker without its end, a block twice), it fails
// naming the file and the marker lines to fix, and nothing is written.
Result<std::string> UpdatedCodexConfig(const std::string& path, std::string_view existing, std::string_view block,
                                       std::string_view marker);

// The "zelvo-ruvek" block built from the setup, and the fixed
// "zelvo-ruvek-cloud-agents" block.
std::string CodexBlock(const config::Setup& setup);
std::string CodexCloudAgentsBlock();

// The runtime configuration files that may register MCP servers, in search
// order, cleaned and without repeats: six under the project folder and six
// under the home folder, then those under ZELVO_CLAUDE_HOME,
// CLAUDE_CONFIG_DIR, CODEX_HOME and APPDATA when set, all as the command's
// environment has them.
std::vector<std::string> ConfigSourcePaths(const edges::Environment& environment, const std::string& project_dir);

// Whether one of those files can be read and contains `needle`.
bool ConfigContains(const edges::Environment& environment, const std::string& project_dir, std::string_view needle);

}  // namespace zelvo::mcp
