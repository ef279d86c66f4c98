#include "installer/package_manager.hpp"

#include "utils/command_lookup.hpp"

namespace zelvo::installer {

std::vector<PackageManager> DetectPackageManagers() {
  std::vector<PackageManager> managers = {
      {"Apt", "apt-get"}, {"Dnf", "dnf"}, {"Yum", "yum"}, {"Pacman", "pacman"}, {"Snap", "snap"},
  };
  for (PackageManager& manager : managers) manager.Available = utils::CommandExists(manager.Command);
  return managers;
}

}  // namespace zelvo::installer
