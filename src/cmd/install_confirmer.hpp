// The confirmation asked before each tool installation, shared by init (with
// its terminal session) and repair (without one).
#pragma once

#include <string>
#include <vector>

#include "installer/installer.hpp"
#include "ui/session.hpp"

namespace zelvo::cmd {

// "Instalação necessária:" and the plan's tool, method, permissions,
// commands and notes.
std::vector<std::string> InstallPlanDetails(const installer::InstallPlan& plan);

installer::Confirmer NewInstallConfirmer(bool interactive, bool assume_yes, ui::Session* session);

}  // namespace zelvo::cmd
