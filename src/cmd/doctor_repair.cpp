// `zelvo doctor` and `zelvo repair`: check and rewrite what init prepared, in
// the current folder.
#include <filesystem>
#include "cmd/root_context.hpp"
#include <iostream>

#include "claude/claude.hpp"
#include "cmd/families.hpp"
#include "cmd/install_confirmer.hpp"
#include "cmd/project_lock.hpp"
#include "cmd/readiness.hpp"
#include "cmd/setup_loading.hpp"
#include "codex/codex.hpp"
#include "config/project_file.hpp"
#include "doctor/doctor.hpp"
#include "installer/installer.hpp"
#include "installer/obsidian.hpp"
#include "mcp/mcp.hpp"
#include "obsidian/registration.hpp"
#include "utils/runner.hpp"
#include "write/plain_writer.hpp"
#include "write/write_session.hpp"
#include "vault/vault.hpp"
#include "utils/paths.hpp"

namespace zelvo::cmd {
namespace {

constexpr std::size_t kCheckNameWidth = 24;

struct DoctorFlags {
  std::string vault;
};

struct RepairFlags {
  std::string vault;
  bool force = false;
  bool install_tools = false;
  bool yes = false;
};

Result<void> RunDoctor(const DoctorFlags& flags) {
  const std::string project = ZELVO_TRY(utils::WorkingDir());
  const config::Setup setup = ZELVO_TRY(loadSetupForCommand(project, flags.vault));
  auto checks = doctor::Run(RootContext(), project, setup);
  printChecks(checks);
  if (doctor::HasFailure(checks)) return Fail("doctor encontrou itens ausentes");
  return {};
}

Result<void> InstallMissingTools(const RepairFlags& flags, const config::Setup& setup) {
  auto context = RootContext();
  auto tools = installer::NewWithOptions(utils::NewRunner(&std::cout, &std::cerr),
                                         {.SkipInstall = false,
                                          .AssumeYes = flags.yes,
                                          .NonInteractive = false,
                                          .Confirm = newInstallConfirmer(true, flags.yes, nullptr)});
  ZELVO_TRY(tools.EnsureNode(context));
  if (setup.Agent.WantsClaude()) ZELVO_TRY(tools.EnsureClaude(context));
  if (setup.Agent.WantsCodex()) ZELVO_TRY(tools.EnsureCodex(context));
  if (setup.MCPFilesystem || setup.MCPMemory) ZELVO_TRY(tools.EnsureMCP(context, setup.MCPFilesystem, setup.MCPMemory));
  return {};
}

void Say(const char* line) { std::cout << line << std::endl; }

Result<void> RunRepair(const RepairFlags& flags) {
  const std::string project = ZELVO_TRY(utils::WorkingDir());
  const utils::FolderLock lock = ZELVO_TRY(LockProjectForSetup(project));
  const config::Setup setup = ZELVO_TRY(loadSetupForCommand(project, flags.vault));
  ZELVO_TRY(setup.Validate());
  // A forced repair replaces files the user may have changed: a write
  // session backs each of them up under .zelvo/backups/ first.
  std::shared_ptr<write::WriteSession> session;
  if (flags.force) {
    session = ZELVO_TRY(write::NewWriteSession({.ProjectDir = project, .Force = true, .VaultDir = setup.VaultPath}));
  }
  write::PlainWriter plain;
  write::Writer& writer = session ? static_cast<write::Writer&>(*session) : plain;

  Say("Repairing Vault structure...");
  ZELVO_TRY(vault::Ensure(writer, flags.force, setup));
  if (flags.install_tools) ZELVO_TRY(InstallMissingTools(flags, setup));
  if (installer::IsObsidianInstalled()) {
    Say("Repairing Obsidian vault registration...");
    ZELVO_TRY(obsidian::EnsureVaultConfigured(setup.VaultPath));
  }
  if (setup.Agent.WantsClaude()) {
    ZELVO_TRY(requireCLICommandReady("claude", "Claude Code"));
    Say("Repairing Claude Code configuration...");
    ZELVO_TRY(claude::Ensure(writer, project, flags.force, setup));
  }
  if (setup.Agent.WantsCodex()) {
    ZELVO_TRY(requireCLICommandReady("codex", "Codex CLI"));
    Say("Repairing Codex configuration...");
    ZELVO_TRY(codex::Ensure(writer, project, flags.force, setup));
  }
  if (setup.MCPFilesystem || setup.MCPMemory) {
    Say("Repairing MCP configuration...");
    ZELVO_TRY(mcp::Ensure(writer, project, flags.force, setup));
  }
  ZELVO_TRY(config::SaveProject(writer, project, setup));
  if (session) {
    for (const auto& entry : session->manifest().Files) {
      if (!entry.Backup.empty()) std::cout << "Backup: " << entry.Path << " -> " << entry.Backup << "\n";
    }
  }
  Say("Repair complete.");
  return {};
}

}  // namespace

void printChecks(const std::vector<doctor::Check>& checks) {
  for (const auto& check : checks) {
    std::string line = check.Name;
    // Padding counts bytes, so names with accents end a little short.
    if (line.size() < kCheckNameWidth) line.append(kCheckNameWidth - line.size(), '.');
    line += " " + check.Status;
    if (!check.Detail.empty() && check.Status != doctor::kOK) line += " - " + check.Detail;
    std::cout << line << "\n";
  }
  std::cout.flush();
}

void ConfigureDoctor(Command& command) {
  auto flags = std::make_shared<DoctorFlags>();
  command.StringFlag("vault", 0, flags->vault, "sobrescrever caminho do Vault Obsidian");
  command.SetAction([flags] { return RunDoctor(*flags); });
}

void ConfigureRepair(Command& command) {
  auto flags = std::make_shared<RepairFlags>();
  command.StringFlag("vault", 0, flags->vault, "sobrescrever caminho do Vault Obsidian");
  command.BoolFlag("force", 0, flags->force, "sobrescrever arquivos gerenciados pelo Zelvo");
  command.BoolFlag("install-tools", 0, flags->install_tools, "instalar ferramentas externas ausentes");
  command.BoolFlag("yes", 'y', flags->yes, "aceitar confirmações de instalação");
  command.SetAction([flags] { return RunRepair(*flags); });
}

}  // namespace zelvo::cmd
