#include "installer/installer.hpp"

namespace zelvo::installer {

Installer NewWithOptions(edges::Runner runner, Options options) {
  Installer installer;
  installer.Runner = runner;
  installer.SkipInstall = options.SkipInstall;
  installer.AssumeYes = options.AssumeYes;
  installer.NonInteractive = options.NonInteractive;
  installer.Confirm = std::move(options.Confirm);
  installer.ElevatedCommand = std::move(options.ElevatedCommand);
  return installer;
}

Result<void> Installer::confirm(const InstallPlan& plan) const {
  if (Confirm) {
    bool accepted = ZELVO_TRY(Confirm(plan));
    if (!accepted) return Fail(fmt::format("instalação cancelada: {}", plan.Name));
    return {};
  }
  if (AssumeYes) return {};
  if (NonInteractive) return Fail(fmt::format("confirmação interativa necessária para instalar {}", plan.Name));
  return Fail(fmt::format("confirmação não configurada para instalar {}", plan.Name));
}

}  // namespace zelvo::installer
