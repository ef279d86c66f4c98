// Whether each runtime the user wants reads zelvo's servers from its own
// file: Claude Code reads <ClaudeDir>/mcp.json, Codex CLI <CodexDir>/config.toml.
// A server registered with one runtime does nothing for the other.
#include "runtimes/locations.hpp"
#include "mcp/mcp.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"

namespace zelvo::mcp {
namespace {

constexpr std::size_t kMaxRuntimeFileBytes = 8u << 20;

bool Mentions(const std::string& path, std::string_view package) {
  auto text = utils::ReadRegularFile(path, kMaxRuntimeFileBytes);
  return text && text->find(package) != std::string::npos;
}

}  // namespace

std::vector<std::string> RuntimeFilesMissing(const edges::Environment& environment, const config::Setup& setup,
                                             std::string_view package) {
  std::vector<std::string> missing;
  auto check = [&](const Result<std::string>& folder, const char* file) {
    const std::string path = folder ? utils::JoinPath(*folder, file) : std::string(file);
    if (!folder || !Mentions(path, package)) missing.push_back(path);
  };
  if (setup.agent.WantsClaude()) check(runtimes::ClaudeDir(environment), "mcp.json");
  if (setup.agent.WantsCodex()) check(runtimes::CodexDir(environment), "config.toml");
  return missing;
}

}  // namespace zelvo::mcp
