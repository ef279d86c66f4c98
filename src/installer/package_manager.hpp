// The operating-system package managers the installer knows, and which of
// them this machine has.
#pragma once

#include <string>
#include <vector>

#include "edges/process_runner.hpp"

namespace zelvo::installer {

struct PackageManager {
  std::string name;     // as shown to the user: "Apt"
  std::string command;  // the executable: "apt-get"
  bool available = false;
};

// Apt, Dnf, Yum, Pacman and Snap in this order, each marked available when
// its command is found on the search path. A fresh list on every call.
std::vector<PackageManager> DetectPackageManagers(const edges::ProcessRunner& programs);

}  // namespace zelvo::installer
