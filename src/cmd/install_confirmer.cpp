/*
 * Turns an install plan into readable lines and builds the callback that decides whether the plan
 * may go ahead. The callback shows the plan through the session when there is one and on standard
 * output otherwise, then approves, asks or fails depending on the two flags.
 */
#include "cmd/install_confirmer.hpp"
#include "cmd/init_texts.hpp"

#include <iostream>

#include "ui/questions.hpp"

namespace zelvo::cmd {
namespace {

constexpr int kInstallStep = 7;

// Flushed so the plan is visible before the question that may follow it.
void PrintLines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) std::cout << line << "\n";
  std::cout.flush();
}

}  // namespace

std::vector<std::string> InstallPlanDetails(const installer::InstallPlan& plan) {
  std::vector<std::string> lines = {
      "Instalação necessária:",
      "- Ferramenta: " + plan.name,
      "- Método: " + plan.method,
      std::string("- Permissões: ") + (plan.requires_admin ? "pode exigir administrador/sudo" : "usuário atual"),
  };
  if (!plan.commands.empty()) {
    lines.push_back("- Comandos/ações:");
    for (const auto& command : plan.commands) lines.push_back("  " + command);
  }
  for (const auto& note : plan.notes) lines.push_back("- " + note);
  return lines;
}

// The callback copies the session pointer, not the session, which must therefore outlive it.
// assume_yes is tested first and wins over interactive, but the plan is still shown.
installer::Confirmer NewInstallConfirmer(bool interactive, bool assume_yes, ui::Session* session) {
  return [=](const installer::InstallPlan& plan) -> Result<bool> {
    std::vector<std::string> details = InstallPlanDetails(plan);
    if (assume_yes) {
      details.push_back("");
      details.push_back("Confirmação automática aplicada por --yes.");
      if (session != nullptr) {
        ui::SetStep(session, kInstallStep, kTotalSteps, plan.name);
        ui::Render(session, details);
      } else {
        PrintLines(details);
      }
      return true;
    }
    if (interactive) {
      if (session != nullptr) {
        ui::SetStep(session, kInstallStep, kTotalSteps, plan.name);
        return ui::AskConfirmWithDetails(session, "Prosseguir com esta instalação?", true, details);
      }
      PrintLines(details);
      return ui::AskConfirm(nullptr, "Prosseguir com esta instalação?", true);
    }
    if (session != nullptr) {
      ui::SetStep(session, kInstallStep, kTotalSteps, plan.name);
      ui::Render(session, details);
    }
    // With nobody to ask, this is an error and not false, so it cannot be mistaken for a user's
    // refusal.
    return Fail(Errorf("confirmação interativa indisponível para instalar {}", plan.name));
  };
}

}  // namespace zelvo::cmd
