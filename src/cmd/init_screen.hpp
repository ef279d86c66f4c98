// The init screen as a listener of the install-and-configure sequence: each
// step's event sets the step title, the status rows and the screen line
// that `zelvo init` shows; around it, the diagnosis before the sequence and
// the closing screen after validation.
#pragma once

#include <string>
#include <vector>

#include "config/setup.hpp"
#include "events/emitter.hpp"
#include "machine/doctor.hpp"
#include "machine/preflight.hpp"
#include "provision/request.hpp"
#include "ui/session.hpp"

namespace zelvo::cmd {

class InitScreen final : public events::Emitter {
 public:
  InitScreen(ui::Session* screen, const config::Setup& setup, bool dry_run)
      : screen_(screen), setup_(setup), dry_run_(dry_run) {}

  void Emit(const events::Event& event) override;

 private:
  void SetRow(const std::string& row, const std::string& status);
  void VaultWritten();

  ui::Session* screen_;
  const config::Setup& setup_;
  bool dry_run_;
};

// The diagnosis rows and lines, drawn and logged.
void RenderInitDiagnosis(ui::Session* screen, const machine::Info& info);

// The validation rows and log lines, then the closing screen. What the run
// went on without (a failed Obsidian download, MCP packages not installed)
// marks its row missing, is logged, and is listed with its fix above the
// pending-items text.
void RenderInitValidation(ui::Session* screen, const provision::Outcome& outcome, const config::Setup& setup,
                          const std::string& log_path, bool dry_run);

}  // namespace zelvo::cmd
