#include "studio/setup/environment_status.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "machine/preflight.hpp"
#include "obsidian/registration.hpp"
#include "utils/clean_path.hpp"
#include "utils/process_environment.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::studio::setup {
namespace {

ToolStatus InstalledRow(std::string name, std::string target, bool installed) {
  return {std::move(name), std::move(target), installed ? "installed" : "missing",
          installed ? "Instalado" : "Não encontrado", ""};
}

ToolStatus MCPRow(std::string name, std::string target, bool configured) {
  return {std::move(name), std::move(target), configured ? "configured" : "pending",
          configured ? "Configurado" : "Não configurado", ""};
}

ToolStatus ObsidianRow(bool found, const std::string& vault_path) {
  ToolStatus row{"Obsidian", "obsidian", found ? "installed" : "missing", "Não encontrado", ""};
  if (found) {
    row.Detail = obsidian::IsVaultConfigured(vault_path) ? "Instalado; Vault configurado"
                                                          : "Instalado; Vault ainda não registrado";
  }
  return row;
}

}  // namespace

void to_json(utils::OrderedJson& json, const ToolStatus& tool) {
  json = utils::OrderedJson::object();
  json["name"] = tool.Name;
  json["target"] = tool.Target;
  json["status"] = tool.Status;
  if (!tool.Detail.empty()) json["detail"] = tool.Detail;
  if (!tool.Version.empty()) json["version"] = tool.Version;
}

void to_json(utils::OrderedJson& json, const EnvironmentStatus& status) {
  json = utils::OrderedJson::object();
  json["os"] = status.OS;
  json["arch"] = status.Arch;
  json["username"] = status.Username;
  json["is_elevated"] = status.IsElevated;
  json["project_dir"] = status.ProjectDir;
  json["vault_path"] = status.VaultPath;
  json["package_managers"] = status.PackageManagers;
  json["tools"] = status.Tools;
}

std::string currentUsername(const std::string& fallback) {
  if (!fallback.empty()) return fallback;
  if (const passwd* account = ::getpwuid(::geteuid()); account != nullptr && account->pw_name != nullptr) {
    std::string name = account->pw_name;
    if (!name.empty()) return name;
  }
  std::string name = utils::EnvironmentText("USERNAME");
  return name.empty() ? utils::EnvironmentText("USER") : name;
}

EnvironmentStatus StudioEnvironment(const ContextPtr& context, const edges::ProcessRunner& programs,
                                    const std::string& project_dir, const config::Setup& setup) {
  std::string vault_path = setup.VaultPath;
  if (utils::IsBlank(vault_path)) vault_path = utils::JoinPath(project_dir, "Zelvo");
  machine::Info info = machine::Preflight(context, programs, project_dir);

  EnvironmentStatus status;
  status.OS = info.OS;
  status.Arch = info.Arch;
  status.Username = currentUsername(info.Username);
  status.IsElevated = info.IsElevated;
  status.ProjectDir = project_dir;
  status.VaultPath = vault_path;
  for (const auto& manager : info.PackageManagers) {
    if (manager.Available) status.PackageManagers.push_back(manager.Name);
  }
  status.Tools = {
      InstalledRow("Node.js", "node", info.NodeInstalled),
      InstalledRow("Claude Code", "claude", info.ClaudeInstalled),
      InstalledRow("Codex CLI", "codex", info.CodexInstalled),
      ObsidianRow(info.ObsidianFound, vault_path),
      MCPRow("Filesystem MCP", "filesystem-mcp", info.FilesystemMCP),
      MCPRow("Memory MCP", "memory-mcp", info.MemoryMCP),
  };
  return status;
}

}  // namespace zelvo::studio::setup
