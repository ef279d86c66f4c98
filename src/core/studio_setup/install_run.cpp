/*
 * Carries out the studio install in stages: report what preflight finds, install the tools, write
 * the configurations, finish the write session, emit the done event. Each stage after the
 * diagnosis can fail, and ZELVO_TRY then returns its error before the next one starts. One Emitter
 * is passed through all stages, and the output of the installer's commands is sent to it as well
 * through an EventLogStream.
 */
#include "core/studio_setup/install_run.hpp"

#include "claude/claude.hpp"
#include "codex/codex.hpp"
#include "config/project_file.hpp"
#include "core/studio_setup/event_stream.hpp"
#include "core/studio_setup/install_steps.hpp"
#include "environment/command_ready.hpp"
#include "installer/installer.hpp"
#include "mcp/mcp.hpp"
#include "obsidian/registration.hpp"
#include "preflight/preflight.hpp"
#include "utils/runner.hpp"
#include "vault/vault.hpp"
#include "write/write_session.hpp"

namespace zelvo::core {
namespace {

void EmitDiagnostics(const ContextPtr& context, Emitter& events, const std::string& project_dir) {
  events.Emit(NewEvent("log", "diagnostic", "", "Iniciando diagnóstico do ambiente...", "", "info"));
  // The result is used for reporting only: it is not returned, so a tool found here still goes
  // through EnsureTools and a missing one does not stop the run.
  preflight::Info info = preflight::Run(context, project_dir);
  emitDiagnostic(events, "node", "Node.js", info.NodeInstalled);
  emitDiagnostic(events, "claude", "Claude Code", info.ClaudeInstalled);
  emitDiagnostic(events, "codex", "Codex CLI", info.CodexInstalled);
  emitDiagnostic(events, "obsidian", "Obsidian", info.ObsidianFound);
  emitMCPDiagnostic(events, "filesystem-mcp", "Filesystem MCP", info.FilesystemMCP);
  emitMCPDiagnostic(events, "memory-mcp", "Memory MCP", info.MemoryMCP);
  events.Emit(NewEvent("log", "diagnostic", "", "Diagnóstico concluído.", "", "success"));
}

Result<void> EnsureTools(const ContextPtr& context, Emitter& events, const installer::Installer& tools,
                         const config::Setup& setup) {
  // Node is ensured for every setup, before the agent tools, while Claude and Codex depend on the
  // agent choice.
  ZELVO_TRY(ensureTool(context, events, "node", "Node.js", [&] { return tools.EnsureNode(context); },
                       {"node", "npm"}));
  if (setup.Agent.WantsClaude()) {
    ZELVO_TRY(ensureTool(context, events, "claude", "Claude Code", [&] { return tools.EnsureClaude(context); },
                         {"claude"}));
  }
  if (setup.Agent.WantsCodex()) {
    ZELVO_TRY(ensureTool(context, events, "codex", "Codex CLI", [&] { return tools.EnsureCodex(context); },
                         {"codex"}));
  }
  // The empty list means that no command has to start after this step, unlike the tools above.
  ZELVO_TRY(ensureTool(context, events, "obsidian", "Obsidian", [&] { return tools.EnsureObsidian(context); }, {}));
  // One call covers both servers, with the flags telling which are wanted; the step is left out
  // only when both are off.
  if (setup.MCPFilesystem || setup.MCPMemory) {
    ZELVO_TRY(ensureConfig(events, "filesystem-mcp", "Filesystem MCP",
                           [&] { return tools.EnsureMCP(context, setup.MCPFilesystem, setup.MCPMemory); }));
  }
  return {};
}

// Everything written through the write session; the session itself is
// finished by the caller only when all of this succeeded.
Result<void> WriteConfigurations(write::Writer& writer, const ContextPtr& context, Emitter& events,
                                 const std::string& project_dir, const config::Setup& setup) {
  ZELVO_TRY(ensureConfig(events, "vault", "Vault", [&] { return vault::Ensure(writer, false, setup); }));
  // Registration gets just the vault path and not the writer, and it runs only once the vault step
  // has succeeded.
  ZELVO_TRY(ensureConfig(events, "obsidian", "Obsidian",
                         [&] { return obsidian::EnsureVaultConfigured(setup.VaultPath); }));
  if (setup.Agent.WantsClaude()) {
    // The command must be ready before its configuration is written; a failure here also keeps the
    // Codex, MCP and project file steps from running.
    ZELVO_TRY(environment::RequireCommandReady(context, "claude", "Claude Code"));
    ZELVO_TRY(ensureConfig(events, "claude-config", "Claude Code",
                           [&] { return claude::Ensure(writer, project_dir, false, setup); }));
  }
  if (setup.Agent.WantsCodex()) {
    ZELVO_TRY(environment::RequireCommandReady(context, "codex", "Codex CLI"));
    ZELVO_TRY(ensureConfig(events, "codex-config", "Codex",
                           [&] { return codex::Ensure(writer, project_dir, false, setup); }));
  }
  ZELVO_TRY(ensureConfig(events, "mcp-config", "MCP", [&] { return mcp::Ensure(writer, project_dir, false, setup); }));
  // The project file comes last, so a failure in an earlier step returns before this setup is
  // saved for the project.
  return config::SaveProject(writer, project_dir, setup);
}

}  // namespace

Result<void> RunStudioInstall(const ContextPtr& context, const std::string& project_dir, const config::Setup& setup,
                              Emitter* emitter) {
  Emitter& events = OrNop(emitter);
  // The block ends the installer and its output stream before the write session opens. The stream
  // is declared first because the runner holds its address: locals are destroyed in reverse order,
  // so it outlives the installer.
  EmitDiagnostics(context, events, project_dir);
  {
    EventLogStream output(events, "install", "info");
    installer::Installer tools = installer::NewWithOptions(
        utils::NewRunner(&output, &output),
        installer::Options{.SkipInstall = false, .AssumeYes = true, .NonInteractive = true,
                           .Confirm = studioConfirmer(events)});
    ZELVO_TRY(EnsureTools(context, events, tools, setup));
  }

  auto session = ZELVO_TRY(write::NewWriteSession(write::WriteSessionOptions{.ProjectDir = project_dir}));
  // An error here returns without calling Finish, so the session is finished only after every
  // configuration step has succeeded.
  ZELVO_TRY(WriteConfigurations(*session, context, events, project_dir, setup));
  ZELVO_TRY(session->Finish());
  // Sent only after Finish succeeds; a failed run returns its error without this event.
  events.Emit(NewEvent("done", "done", "", "Zelvo Studio configurado com sucesso.", "configured", "success"));
  return {};
}

}  // namespace zelvo::core
