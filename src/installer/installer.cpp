/*
 * Copies the options into an installer and settles whether a plan may go ahead. Consent is given
 * by returning success; a refusal is an error, so callers stop by passing it on.
 */
#include "installer/installer.hpp"

namespace zelvo::installer {

Installer NewWithOptions(edges::Runner runner, edges::Environment environment, Options options) {
  Installer installer;
  installer.runner = runner;
  installer.environment = std::move(environment);
  installer.skip_install = options.skip_install;
  installer.assume_yes = options.assume_yes;
  installer.non_interactive = options.non_interactive;
  installer.confirm = std::move(options.confirm);
  installer.elevated_command = std::move(options.elevated_command);
  return installer;
}

Result<void> Installer::ConfirmPlan(const InstallPlan& plan) const {
  // A confirmer has the last word, even when assume_yes is set. Its own error leaves through the
  // macro, distinct from a plain no, which becomes a cancellation naming the plan.
  if (confirm) {
    bool accepted = ZELVO_TRY(confirm(plan));
    if (!accepted) return Fail(fmt::format("instalação cancelada: {}", plan.name));
    return {};
  }
  if (assume_yes) return {};
  if (non_interactive) return Fail(fmt::format("confirmação interativa necessária para instalar {}", plan.name));
  return Fail(fmt::format("confirmação não configurada para instalar {}", plan.name));
}

}  // namespace zelvo::installer
