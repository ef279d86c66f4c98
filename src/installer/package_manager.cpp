/*
 * Fills in a fixed table of package managers by looking up each executable, so callers also get
 * the absent ones, marked as not available.
 */
#include "installer/package_manager.hpp"

#include "edges/runner.hpp"

namespace zelvo::installer {

std::vector<PackageManager> DetectPackageManagers(const edges::ProcessRunner& programs) {
  std::vector<PackageManager> managers = {
      {"Apt", "apt-get"}, {"Dnf", "dnf"}, {"Yum", "yum"}, {"Pacman", "pacman"}, {"Snap", "snap"},
  };
  for (PackageManager& manager : managers) manager.available = edges::CommandExists(programs, manager.command);
  return managers;
}

}  // namespace zelvo::installer
