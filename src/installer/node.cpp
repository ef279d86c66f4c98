// Node.js with npm, through the first package manager the machine has.
#include <string>
#include <vector>

#include "environment/refresh_path.hpp"
#include "installer/elevation.hpp"
#include "installer/installer.hpp"
#include "installer/package_manager.hpp"

namespace zelvo::installer {
namespace {

// The managers that can install Node.js, in the order they are tried. Snap
// is detected elsewhere but never used here.
struct NodeManager {
  const char* name;
  const char* command;
  std::vector<std::vector<std::string>> steps;  // arguments of each elevated run
};

const std::vector<NodeManager>& NodeManagers() {
  static const std::vector<NodeManager> managers = {
      {"Apt", "apt-get", {{"update"}, {"install", "-y", "nodejs", "npm"}}},
      {"Dnf", "dnf", {{"install", "-y", "nodejs", "npm"}}},
      {"Yum", "yum", {{"install", "-y", "nodejs", "npm"}}},
      {"Pacman", "pacman", {{"-S", "--noconfirm", "nodejs", "npm"}}},
  };
  return managers;
}

}  // namespace

Result<void> Installer::EnsureNode(const ContextPtr& context) const {
  environment::RefreshProcessPath();
  if (edges::CommandExists(Programs(), "node")) return {};
  if (skip_install) return Fail("node não está instalado");
  return InstallNode(context);
}

Result<void> Installer::InstallNode(const ContextPtr& context) const {
  for (const NodeManager& manager : NodeManagers()) {
    if (!edges::CommandExists(Programs(), manager.command)) continue;
    ZELVO_TRY(ConfirmPlan(NodePlan(manager.command, manager.name)));
    for (const std::vector<std::string>& args : manager.steps) {
      ZELVO_TRY(RunElevated(runner, context, manager.command, args));
    }
    return {};
  }
  return Fail("nenhum gerenciador de pacotes suportado foi encontrado para instalar Node.js");
}

}  // namespace zelvo::installer
