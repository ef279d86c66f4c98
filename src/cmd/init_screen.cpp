/*
 * Shows an init run on its screen: the machine's diagnosis before the sequence, each step while it
 * runs, and the result after it. During the sequence Emit looks every event up in a constant table
 * by kind, notice status and target, then applies the entry's step, row and line; an event without
 * an entry changes nothing. The three stages write to the same ui::Session and address its rows by
 * name, so a later status for a row replaces the earlier one.
 */
#include "cmd/init_screen.hpp"

#include <string_view>

#include <fmt/format.h>

#include "cmd/init_texts.hpp"
#include "provision/step.hpp"
#include "provision/targets.hpp"

namespace zelvo::cmd {
namespace {

namespace target = provision::target;

// Stands for both MCP rows, each marked only when its server is selected.
constexpr const char* kMCPRows = "MCP";

// What one event of the sequence changes on the screen: the step (when
// titled), one row, and the line shown under the table (when any).
struct ScreenChange {
  events::EventKind kind;
  // A notice (a "log" event in step kNoticeStep) is told by its status;
  // every other change has kNone here.
  events::EventStatus notice;
  // Together with kind and notice this is the lookup key; the fields after it are what the match
  // changes.
  std::string_view target;
  // Read only when title is set; entries without a title carry 0.
  int step;
  const char* title;
  // When null, no row changes and status is not read.
  const char* row;
  const char* status;
  const char* line;
};

using Kind = events::EventKind;
using Status = events::EventStatus;

// The first match wins, so a key must appear once. For example, an install start for kNode sets
// step 7 titled "Node.js", marks row Node "verificando" and shows its line, while the matching
// success only turns the row to "OK".
constexpr ScreenChange kScreenChanges[] = {
    {Kind::kConfigStart, Status::kNone, target::kVault, 7, "Vault", "Vault", "gerando",
     "Gerando estrutura do Vault..."},
    {Kind::kConfigSuccess, Status::kNone, target::kVault, 0, nullptr, "Vault", "configurado", nullptr},
    {Kind::kInstallStart, Status::kNone, target::kNode, 7, "Node.js", "Node", "verificando", "Verificando Node.js..."},
    {Kind::kInstallSuccess, Status::kNone, target::kNode, 0, nullptr, "Node", "OK", nullptr},
    {Kind::kInstallStart, Status::kNone, target::kClaude, 7, "Claude Code", "Claude", "verificando",
     "Verificando Claude Code..."},
    {Kind::kInstallSuccess, Status::kNone, target::kClaude, 0, nullptr, "Claude", "OK", nullptr},
    {Kind::kLog, Status::kSkipped, target::kClaude, 0, nullptr, "Claude", "SKIP", nullptr},
    {Kind::kConfigStart, Status::kNone, target::kClaudeConfig, 7, "Claude Code", "Claude", "configurando",
     "Gerando configuração do Claude Code..."},
    {Kind::kConfigSuccess, Status::kNone, target::kClaudeConfig, 0, nullptr, "Claude", "configurado", nullptr},
    {Kind::kInstallStart, Status::kNone, target::kCodex, 7, "Codex CLI", "Codex", "verificando",
     "Verificando Codex..."},
    {Kind::kInstallSuccess, Status::kNone, target::kCodex, 0, nullptr, "Codex", "OK", nullptr},
    {Kind::kLog, Status::kSkipped, target::kCodex, 0, nullptr, "Codex", "SKIP", nullptr},
    {Kind::kConfigStart, Status::kNone, target::kCodexConfig, 7, "Codex CLI", "Codex", "configurando",
     "Gerando configuração do Codex..."},
    {Kind::kConfigSuccess, Status::kNone, target::kCodexConfig, 0, nullptr, "Codex", "configurado", nullptr},
    {Kind::kInstallStart, Status::kNone, target::kObsidian, 7, "Obsidian", "Obsidian", "verificando",
     "Verificando Obsidian..."},
    {Kind::kInstallSuccess, Status::kNone, target::kObsidian, 0, nullptr, "Obsidian", "OK", nullptr},
    // Only a tolerated failure gets past this event: init goes on without it.
    {Kind::kInstallError, Status::kNone, target::kObsidian, 0, nullptr, "Obsidian", "MISSING",
     "Obsidian não foi instalado; a instalação continua sem ele."},
    {Kind::kConfigStart, Status::kNone, target::kObsidian, 7, "Obsidian", "Obsidian", "configurando",
     "Registrando Vault no Obsidian..."},
    {Kind::kConfigSuccess, Status::kNone, target::kObsidian, 0, nullptr, "Obsidian", "configurado", nullptr},
    {Kind::kLog, Status::kSkipped, target::kMCPConfig, 0, nullptr, kMCPRows, "SKIP", nullptr},
    {Kind::kConfigStart, Status::kNone, target::kMCPServers, 7, "MCP", kMCPRows, "verificando",
     "Verificando pacotes MCP..."},
    {Kind::kConfigStart, Status::kNone, target::kMCPConfig, 7, "MCP", kMCPRows, "configurando", "Configurando MCP..."},
    {Kind::kConfigSuccess, Status::kNone, target::kMCPConfig, 0, nullptr, kMCPRows, "configurado", nullptr},
    {Kind::kLog, Status::kRunning, target::kSave, 7, "Configuração Zelvo", nullptr, nullptr,
     "Salvando configuração e manifest..."},
    {Kind::kLog, Status::kRunning, target::kValidation, 8, "Validação final", nullptr, nullptr, nullptr},
};

// Other "log" events are the output lines of installing processes.
Status NoticeStatus(const events::Event& event) {
  // An installer's output line gives kNone whatever its own status. No kLog entry in the table has
  // kNone, so Emit drops such lines.
  return event.kind == Kind::kLog && event.step == provision::kNoticeStep ? event.status : Status::kNone;
}

const ScreenChange* FindScreenChange(const events::Event& event) {
  for (const ScreenChange& change : kScreenChanges) {
    if (change.kind == event.kind && change.notice == NoticeStatus(event) && change.target == event.target) {
      return &change;
    }
  }
  return nullptr;
}

// Rows the final checks may fill. "Runtime" is left out because it holds the label chosen at
// setup, not the result of a check.
const char* kInitDoctorRows[] = {"Node", "Claude", "Codex", "Obsidian", "Filesystem MCP", "Memory MCP", "Vault"};

}  // namespace

void InitScreen::Emit(const events::Event& event) {
  const ScreenChange* change = FindScreenChange(event);
  // This also ends the call for install errors of targets other than Obsidian, the one target with
  // an error entry, so the log line at the end is written for Obsidian alone.
  if (change == nullptr) return;
  if (change->title != nullptr) ui::SetStep(screen_, change->step, kTotalSteps, change->title);
  if (change->row != nullptr) SetRow(change->row, change->status);
  if (change->line != nullptr) ui::Render(screen_, {change->line});
  if (event.kind == Kind::kConfigSuccess && event.target == target::kVault) VaultWritten();
  if (event.kind == Kind::kInstallError)
    ui::Logf(screen_, "Falha na instalação de {}: {}", event.target, event.message);
}

// One MCP event updates two rows, and the setup's choice for each server goes into that row's
// status.
void InitScreen::SetRow(const std::string& row, const std::string& status) {
  if (row != kMCPRows) return ui::SetStatus(screen_, row, status);
  ui::SetStatus(screen_, "Filesystem MCP", SelectedStatus(setup_.mcp_filesystem, status));
  ui::SetStatus(screen_, "Memory MCP", SelectedStatus(setup_.mcp_memory, status));
}

void InitScreen::VaultWritten() {
  ui::Logf(screen_, "Vault gerado/configurado em {}", setup_.vault_path);
  // The rest applies to dry runs only; the "Instalação" row is set here and has no entry in the
  // table.
  if (!dry_run_) return;
  ui::SetStatus(screen_, "Instalação", "dry-run");
  ui::Logf(screen_, "Dry-run: instalações externas serão apenas diagnosticadas.");
}

void RenderInitDiagnosis(ui::Session* screen, const machine::Info& info) {
  ui::SetStatus(screen, "Node", InstalledStatus(info.node_installed));
  ui::SetStatus(screen, "Claude", InstalledStatus(info.claude_installed));
  ui::SetStatus(screen, "Codex", InstalledStatus(info.codex_installed));
  ui::SetStatus(screen, "Obsidian", InstalledStatus(info.obsidian_found));
  ui::SetStatus(screen, "Filesystem MCP", InstalledStatus(info.filesystem_mcp));
  ui::SetStatus(screen, "Memory MCP", InstalledStatus(info.memory_mcp));
  // Elevation is tested first: without it the row reads "ADMIN" even if the folder is not writable
  // either, and "MISSING" means elevated but not writable.
  ui::SetStatus(screen, "Permissões", !info.is_elevated ? "ADMIN" : info.project_writable ? "OK" : "MISSING");
  const auto details = PreflightDetails(info);
  ui::Render(screen, details);
  for (const auto& line : details) ui::LogLine(screen, line);
}

namespace {

// The fix shown under a shortfall's own message.
std::string ShortfallLine(const provision::Shortfall& shortfall) {
  // Only missing MCP packages get the repair command added; other shortfalls show just their label
  // and message.
  if (shortfall.target == target::kMCPServers) {
    return fmt::format("{}: {}; instale com `sudo zelvo repair --install-tools`", shortfall.label, shortfall.message);
  }
  return shortfall.label + ": " + shortfall.message;
}

}  // namespace

void RenderInitValidation(ui::Session* screen, const provision::Outcome& outcome, const config::Setup& setup,
                          const std::string& log_path, bool dry_run) {
  for (const auto& check : outcome.checks) {
    for (const char* row : kInitDoctorRows) {
      // A check whose name matches no row is still logged below, but changes nothing in the table.
      if (check.name != row) continue;
      // A server missing from a runtime's file names the file: with --safe
      // an existing file is kept as it was, and the user must know which.
      const bool names_files = check.status == machine::kMissing && !check.detail.empty() &&
                               std::string_view(row).ends_with(" MCP");
      // The suffix test limits this to the two MCP rows. A missing "Memory MCP" with detail "x"
      // shows its status followed by " - x"; any other row shows the status alone and leaves its
      // detail to the log.
      ui::SetStatus(screen, row, names_files ? check.status + " - " + check.detail : check.status);
    }
    if (check.detail.empty()) {
      ui::Logf(screen, "{}: {}", check.name, check.status);
    } else {
      ui::Logf(screen, "{}: {} - {}", check.name, check.status, check.detail);
    }
  }
  std::vector<std::string> details = {"Vault: " + setup.vault_path, "Runtime: " + InitRuntimeLabel(setup.agent),
                                      "Log: " + log_path};
  if (!outcome.shortfalls.empty()) details.push_back("");
  for (const auto& shortfall : outcome.shortfalls) {
    // Done after the checks, so a row named by both ends as missing.
    ui::SetStatus(screen, shortfall.label, machine::kMissing);
    const std::string line = ShortfallLine(shortfall);
    ui::Logf(screen, "Pendente: {}", line);
    details.push_back(line);
  }
  std::string prompt = "Tudo pronto. Vamos começar?";
  // Either kind of pending item adds the hint and drops the closing prompt. It does not make the
  // run fail: Steps returns success after this call.
  if (machine::HasFailure(outcome.checks) || !outcome.shortfalls.empty()) {
    details.push_back("");
    details.push_back("Há itens pendentes. Execute `zelvo doctor` após instalar/configurar as dependências ausentes.");
    prompt.clear();
  }
  // A dry run changes only the title; pending items are listed the same way.
  ui::RenderFinal(screen, dry_run ? "Dry-run concluído" : "Instalação concluída", details, prompt);
}

}  // namespace zelvo::cmd
