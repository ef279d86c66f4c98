// Zelvo's entries in Claude Code's own .claude.json, whatever the file
// holds: loading fails with an error, or saving keeps every member but
// "mcpServers" and every server zelvo does not manage, byte for byte as JSON
// values. Runs against a real file in a private temporary folder.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "config/setup.hpp"
#include "edges/environment.hpp"
#include "fuzz_input.hpp"
#include "mcp/claude_server.hpp"
#include "mcp/claude_user_config.hpp"
#include "utils/files.hpp"
#include "utils/json.hpp"
#include "write/plain_writer.hpp"

namespace {

// The static initialiser runs once per process, so every input shares one folder and a fixed file
// path. mkdtemp replaces the trailing XXXXXX in place, so pattern itself becomes the folder's
// name.
std::string PrivateFolder() {
  static const std::string folder = [] {
    std::string pattern = "/tmp/zelvo-fuzz-claude-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zelvo::fuzz::Require;
  const std::string path = PrivateFolder() + "/.claude.json";
  const std::string existing(zelvo::fuzz::AsText(data, size));
  // A failed write aborts, since the checks below would otherwise compare against a file that does
  // not hold this input.
  if (!zelvo::utils::WriteFileText(path, existing)) std::abort();

  // This must name the folder that holds path, because the result is read back from there after
  // Save.
  const zelvo::edges::Environment environment({{"CLAUDE_CONFIG_DIR", PrivateFolder()}});
  auto config = zelvo::mcp::ClaudeUserConfig::Load(environment);
  if (!config) return 0;
  zelvo::config::Setup setup = zelvo::config::DefaultSetup("/projeto");
  setup.vault_path = "/home/ana/Documents/Zelvo";
  setup.mcp_filesystem = setup.mcp_memory = true;
  // Kept for the last loop too, where a name found here is exempt from the comparison.
  const auto servers = zelvo::mcp::ManagedClaudeServers(setup);
  config->SetServers(servers);
  zelvo::write::PlainWriter writer;
  Require(config->Save(writer).has_value(), "a loaded .claude.json can be saved", existing);

  auto written = zelvo::utils::ReadFileText(path);
  Require(written.has_value(), ".claude.json is readable after saving");
  auto after = zelvo::utils::ParseJSON(*written);
  Require(after.has_value() && after->is_object(), ".claude.json stays a JSON object", *written);
  auto before = zelvo::utils::ParseJSON(existing);
  if (before && before->is_object()) {
    for (const auto& [key, value] : before->items()) {
      if (key == "mcpServers") continue;
      // contains comes first because operator[] on a missing key inserts null, so a lost member
      // whose value was null would compare equal.
      Require(after->contains(key) && (*after)[key] == value, "a merge keeps every unmanaged member", key);
    }
    // An "mcpServers" that is not an object has no named servers to compare, so its old value goes
    // unchecked.
    if (before->contains("mcpServers") && (*before)["mcpServers"].is_object()) {
      for (const auto& [name, value] : (*before)["mcpServers"].items()) {
        if (servers.contains(name)) continue;
        Require((*after)["mcpServers"].contains(name) && (*after)["mcpServers"][name] == value,
                "a merge keeps every server of the user", name);
      }
    }
  }
  return 0;
}
