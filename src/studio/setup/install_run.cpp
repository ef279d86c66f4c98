/*
 * Runs the desktop app's installation from diagnosis to the final event. RunStudioInstall reports
 * what the machine has, opens a write session, then gives provision::Run a request and an
 * installer whose child output flows back as events. Each fallible step returns its error at once,
 * so the "done" event is sent only after everything before it succeeded.
 */
#include "studio/setup/install_run.hpp"

#include "edges/runner.hpp"
#include "installer/installer.hpp"
#include "machine/preflight.hpp"
#include "provision/provision.hpp"
#include "studio/setup/event_stream.hpp"
#include "studio/setup/install_steps.hpp"
#include "write/write_session.hpp"

namespace zelvo::studio::setup {
namespace {

// Purely informative: the probe's result is not handed on, so a missing tool changes the events
// but neither stops nor steers the run.
void EmitDiagnostics(const ContextPtr& context, const edges::EngineEdges& engine, events::Emitter& events,
                     const std::string& project_dir) {
  events.Emit(events::Event{.kind = events::EventKind::kLog,
                            .step = "diagnostic",
                            .message = "Iniciando diagnóstico do ambiente...",
                            .level = events::EventLevel::kInfo});
  machine::Info info = machine::Preflight(context, *engine.runner, engine.environment, project_dir);
  EmitDiagnostic(events, "node", "Node.js", info.node_installed);
  EmitDiagnostic(events, "claude", "Claude Code", info.claude_installed);
  EmitDiagnostic(events, "codex", "Codex CLI", info.codex_installed);
  EmitDiagnostic(events, "obsidian", "Obsidian", info.obsidian_found);
  EmitMCPDiagnostic(events, "filesystem-mcp", "Filesystem MCP", info.filesystem_mcp);
  EmitMCPDiagnostic(events, "memory-mcp", "Memory MCP", info.memory_mcp);
  events.Emit(events::Event{.kind = events::EventKind::kLog,
                            .step = "diagnostic",
                            .message = "Diagnóstico concluído.",
                            .level = events::EventLevel::kSuccess});
}

// The desktop app installs everything before writing anything, without
// questions, and records what it wrote in the project's manifest.
provision::Request StudioRequest(const edges::Environment& environment, const std::string& project_dir,
                                 const config::Setup& setup,
                                 std::shared_ptr<write::WriteSession> session) {
  // finish_session leaves closing the session to provision::Run; nothing here calls Finish, so
  // clearing it would leave the session unfinished. The session is shared with the caller, which
  // keeps its own pointer during the run.
  return provision::Request{
      .project_dir = project_dir,
      .environment = environment,
      .setup = setup,
      .installs = {.enabled = true,
                   .order = provision::InstallOrder::kBeforeVault,
                   .obsidian = true,
                   .verify_node = true,
                   .verify_runtimes = true},
      .session = std::move(session),
      .finish_session = true,
      .write_mcp_without_servers = true,
  };
}

}  // namespace

Result<void> RunStudioInstall(const ContextPtr& context, const edges::EngineEdges& engine,
                              const std::string& project_dir, const config::Setup& setup, events::Emitter* emitter) {
  // Turns a null emitter into one that can be called, so the steps below need no null checks.
  events::Emitter& events = events::OrNop(emitter);
  EmitDiagnostics(context, engine, events, project_dir);
  // Opened before the installer starts, so a project whose session cannot be opened fails before a
  // tool is installed.
  auto session = ZELVO_TRY(write::NewWriteSession(write::WriteSessionOptions{.project_dir = project_dir}));
  {
    // What installing processes print reaches the app as "log" events.
    EventLogStream output(events, "install", events::EventLevel::kInfo);
    // The runner keeps pointers to `output` for both child streams, so `tools` is declared after
    // it and destroyed first. The options rule out questions on a terminal, and the confirmer
    // reports each plan it is given instead of asking.
    installer::Installer tools = installer::NewWithOptions(
        edges::NewRunner(engine.runner, &output, &output), engine.environment,
        installer::Options{
            .skip_install = false, .assume_yes = true, .non_interactive = true, .confirm = StudioConfirmer(events)});
    // A failure leaves through the block's end too, so the unfinished last line of child output is
    // still emitted before the caller gets the error.
    ZELVO_TRY(provision::Run(context, StudioRequest(engine.environment, project_dir, setup, session), tools, &events));
  }
  // Sent outside the block, once `output` is destroyed; inside it, a last line without a newline
  // would arrive after "done".
  events.Emit(events::Event{.kind = events::EventKind::kDone,
                            .step = "done",
                            .message = "Zelvo Studio configurado com sucesso.",
                            .status = events::EventStatus::kConfigured,
                            .level = events::EventLevel::kSuccess});
  return {};
}

}  // namespace zelvo::studio::setup
