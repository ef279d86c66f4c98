/*
 * Builds the machine report the desktop app shows and turns it into JSON. StudioEnvironment
 * settles the vault path, runs one preflight probe and maps its flags to tool rows through the
 * small row helpers. Each row pairs a fixed status word for programs with a Portuguese detail for
 * people, and the to_json overloads write the result out.
 */
#include "studio/setup/environment_status.hpp"

#include <pwd.h>
#include <unistd.h>

#include "machine/preflight.hpp"
#include "obsidian/registration.hpp"
#include "utils/clean_path.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::studio::setup {
namespace {

// The version stays empty, so to_json leaves that key out of the row.
ToolStatus InstalledRow(std::string name, std::string target, bool installed) {
  return {std::move(name), std::move(target), installed ? "installed" : "missing",
          installed ? "Instalado" : "Não encontrado", ""};
}

// Same shape as InstalledRow but with its own status words, since an MCP server is configured
// rather than installed: false gives "pending", not "missing".
ToolStatus MCPRow(std::string name, std::string target, bool configured) {
  return {std::move(name), std::move(target), configured ? "configured" : "pending",
          configured ? "Configurado" : "Não configurado", ""};
}

// Only `found` decides the status. An installed Obsidian whose vault is not registered is still
// "installed", and just the detail tells the difference; the registration is not looked up when
// Obsidian is absent.
ToolStatus ObsidianRow(const edges::Environment& environment, bool found, const std::string& vault_path) {
  ToolStatus row{"Obsidian", "obsidian", found ? "installed" : "missing", "Não encontrado", ""};
  if (found) {
    row.detail = obsidian::IsVaultConfigured(environment, vault_path) ? "Instalado; Vault configurado"
                                                                       : "Instalado; Vault ainda não registrado";
  }
  return row;
}

}  // namespace

void to_json(utils::OrderedJson& json, const ToolStatus& tool) {
  json = utils::OrderedJson::object();
  json["name"] = tool.name;
  json["target"] = tool.target;
  json["status"] = tool.status;
  if (!tool.detail.empty()) json["detail"] = tool.detail;
  if (!tool.version.empty()) json["version"] = tool.version;
}

void to_json(utils::OrderedJson& json, const EnvironmentStatus& status) {
  json = utils::OrderedJson::object();
  json["os"] = status.os;
  json["arch"] = status.arch;
  json["username"] = status.username;
  json["is_elevated"] = status.is_elevated;
  json["project_dir"] = status.project_dir;
  json["vault_path"] = status.vault_path;
  json["package_managers"] = status.package_managers;
  // Each row is converted by the ToolStatus overload above.
  json["tools"] = status.tools;
}

std::string CurrentUsername(const edges::Environment& environment, const std::string& fallback) {
  if (!fallback.empty()) return fallback;
  // Looks up the effective user, which differs from the real one in a set-user-ID process. The
  // lookup gives null when the user id has no account entry, and its result lives in storage a
  // later call may overwrite, so the name is copied at once.
  if (const passwd* account = ::getpwuid(::geteuid()); account != nullptr && account->pw_name != nullptr) {
    std::string name = account->pw_name;
    if (!name.empty()) return name;
  }
  // May still end up empty when neither variable is set.
  std::string name = environment.Text("USERNAME");
  return name.empty() ? environment.Text("USER") : name;
}

EnvironmentStatus StudioEnvironment(const ContextPtr& context, const edges::EngineEdges& engine,
                                    const std::string& project_dir, const config::Setup& setup) {
  std::string vault_path = setup.vault_path;
  // Resolved before the rows are built, because the Obsidian row checks the registration of this
  // very path. With the project in "/work/app", a vault path of spaces becomes "/work/app/Zelvo".
  if (utils::IsBlank(vault_path)) vault_path = utils::JoinPath(project_dir, "Zelvo");
  machine::Info info = machine::Preflight(context, *engine.runner, engine.environment, project_dir);

  EnvironmentStatus status;
  status.os = info.os;
  status.arch = info.arch;
  status.username = CurrentUsername(engine.environment, info.username);
  status.is_elevated = info.is_elevated;
  status.project_dir = project_dir;
  status.vault_path = vault_path;
  for (const auto& manager : info.package_managers) {
    // Managers the probe knows but did not find are dropped, so the list can be empty.
    if (manager.available) status.package_managers.push_back(manager.name);
  }
  status.tools = {
      InstalledRow("Node.js", "node", info.node_installed),
      InstalledRow("Claude Code", "claude", info.claude_installed),
      InstalledRow("Codex CLI", "codex", info.codex_installed),
      ObsidianRow(engine.environment, info.obsidian_found, vault_path),
      MCPRow("Filesystem MCP", "filesystem-mcp", info.filesystem_mcp),
      MCPRow("Memory MCP", "memory-mcp", info.memory_mcp),
  };
  return status;
}

}  // namespace zelvo::studio::setup
