/*
 * Turns a provisioning request into an ordered list of steps without running them. Build decides
 * the sequence, and the chosen install order places installs before the vault, after it, or beside
 * each tool's configuration. The steps are closures that refer to the request, writer, installer
 * and outcome, so those four must outlive the returned list. Results that are not failures, such
 * as shortfalls and checks, reach the caller through the outcome.
 */
#include "provision/plan.hpp"

#include <optional>

#include <fmt/format.h>

#include "config/project_file.hpp"
#include "environment/refresh_path.hpp"
#include "installer/npm.hpp"
#include "installer/obsidian.hpp"
#include "installer/readiness.hpp"
#include "mcp/mcp.hpp"
#include "obsidian/registration.hpp"
#include "provision/targets.hpp"
#include "runtimes/claude.hpp"
#include "runtimes/codex.hpp"
#include "vault/vault.hpp"

namespace zelvo::provision {
namespace {

enum class Runtime { kClaude, kCodex };

// Collects the steps of one plan. Build moves the list out at its end, so a builder is used once.
class PlanBuilder {
 public:
  PlanBuilder(const ContextPtr& context, const Request& request, write::Writer& writer,
              const installer::Installer& tools, Outcome& outcome)
      : context_(context), request_(request), writer_(writer), tools_(tools), outcome_(outcome) {}

  // With kWithEachTool and everything selected the order is vault, Node, Claude Code, Codex,
  // Obsidian, its registration, MCP, save, validation. With kBeforeVault all installs come first,
  // then the vault and the registration, and the runtimes follow with configuration only.
  std::vector<Step> Build() {
    const InstallOrder order = request_.installs.order;
    if (order == InstallOrder::kBeforeVault) AddEveryInstall();
    AddVault();
    if (order == InstallOrder::kAfterVault) AddEveryInstall();
    // Registration fails unless the vault folder exists, so it comes after AddVault in each order.
    // With kWithEachTool it also waits for Obsidian's own install, since its condition asks
    // whether Obsidian is present.
    if (order != InstallOrder::kWithEachTool) AddObsidianRegistration();
    if (WithEachTool()) AddNodeInstall();
    AddRuntime(Runtime::kClaude);
    AddRuntime(Runtime::kCodex);
    if (WithEachTool()) {
      AddObsidianInstall();
      AddObsidianRegistration();
    }
    AddMCP();
    AddSave();
    if (request_.validate) AddValidation();
    return std::move(steps_);
  }

 private:
  bool Installs() const { return request_.installs.enabled; }
  bool WithEachTool() const { return request_.installs.order == InstallOrder::kWithEachTool; }
  bool AnyMCPServer() const { return request_.setup.mcp_filesystem || request_.setup.mcp_memory; }
  static bool IsClaude(Runtime runtime) { return runtime == Runtime::kClaude; }
  bool Wanted(Runtime runtime) const {
    return IsClaude(runtime) ? request_.setup.agent.WantsClaude() : request_.setup.agent.WantsCodex();
  }
  static installer::ToolCommand CommandOf(Runtime runtime) {
    return IsClaude(runtime) ? installer::ClaudeCommand() : installer::CodexCommand();
  }

  // Leaving out `when` gives the step an empty function, meaning that no condition is attached.
  void Add(StepKind kind, std::string target, std::string label, StepAction action,
           std::function<bool()> when = {}) {
    steps_.push_back(Step{.kind = kind, .target = std::move(target), .label = std::move(label),
                          .action = std::move(action), .when = std::move(when)});
  }

  void AddQuiet(StepAction action) { Add(StepKind::kQuiet, "", "", std::move(action)); }

  // A write through the run's writer; the steps outlive this builder, so
  // they hold the writer and the request themselves.
  StepAction Writing(Result<void> (*writes)(write::Writer&, const Request&)) const {
    // Taking a plain function pointer admits only lambdas without captures, so a write step can
    // depend on nothing but the writer and the request passed to it.
    return [&writer = writer_, &request = request_, writes] { return writes(writer, request); };
  }

  // A notice has text and a status but no action, and is added only when the request asks for
  // announcements. Plans for the same setup can therefore differ in length.
  void Announce(std::string target, std::string message, events::EventStatus status) {
    if (!request_.announce_steps) return;
    steps_.push_back(Step{.kind = StepKind::kNotice, .target = std::move(target), .label = std::move(message),
                          .notice_status = status});
  }

  // An install followed by a fresh search path, and, when asked, the proof
  // that the installed command starts.
  StepAction Installing(StepAction ensure, std::optional<installer::ToolCommand> verify) const {
    return [&tools = tools_, context = context_, ensure = std::move(ensure),
            verify = std::move(verify)]() -> Result<void> {
      // The order matters: a failed install ends the step here, and the search path is refreshed
      // before the check because a command just installed may sit in a folder the process did not
      // know when it started.
      ZELVO_TRY(ensure());
      environment::RefreshProcessPath();
      if (verify) return installer::RequireToolReady(tools.Programs(), context, *verify);
      return {};
    };
  }

  // Used by the two orders that group installs; kWithEachTool adds the same installs from Build,
  // AddRuntime and AddMCP instead. Node goes first because the MCP servers are npm packages, which
  // need it.
  void AddEveryInstall() {
    if (!Installs()) return;
    AddNodeInstall();
    if (Wanted(Runtime::kClaude)) AddRuntimeInstall(Runtime::kClaude);
    if (Wanted(Runtime::kCodex)) AddRuntimeInstall(Runtime::kCodex);
    AddObsidianInstall();
    if (AnyMCPServer()) AddMCPInstall();
  }

  void AddNodeInstall() {
    if (!Installs()) return;
    // Left empty unless verify_node is set, in which case Installing also proves that Node starts.
    std::optional<installer::ToolCommand> verify;
    if (request_.installs.verify_node) verify = installer::NodeCommand();
    Add(StepKind::kInstall, target::kNode, "Node.js",
        Installing([&tools = tools_, context = context_] { return tools.EnsureNode(context); }, verify));
  }

  // Does not test Installs() or Wanted() itself: both callers do so first, and a new caller must
  // too.
  void AddRuntimeInstall(Runtime runtime) {
    std::optional<installer::ToolCommand> verify;
    if (request_.installs.verify_runtimes) verify = CommandOf(runtime);
    auto ensure = [&tools = tools_, context = context_, runtime] {
      return IsClaude(runtime) ? tools.EnsureClaude(context) : tools.EnsureCodex(context);
    };
    Add(StepKind::kInstall, IsClaude(runtime) ? target::kClaude : target::kCodex, CommandOf(runtime).label,
        Installing(ensure, verify));
  }

  void AddObsidianInstall() {
    if (!Installs() || !request_.installs.obsidian) return;
    Add(StepKind::kInstall, target::kObsidian, "Obsidian",
        Installing([&tools = tools_, context = context_] { return tools.EnsureObsidian(context); }, std::nullopt));
    if (request_.installs.obsidian_optional) {
      // Attached to the step just added, so it has to stay directly after Add. It records the
      // failure as a shortfall in the outcome, keeping its message for the caller.
      steps_.back().tolerate = [&outcome = outcome_](const Error& failure) {
        outcome.shortfalls.push_back({target::kObsidian, "Obsidian", failure.message()});
      };
    }
  }

  // Only reads npm's list: nothing is installed here.
  void AddMCPPackageCheck() {
    // Checks only when this plan will not install the packages itself, the run is real, the
    // request asks for it and at least one server is selected.
    if (Installs() || request_.dry_run || !request_.check_mcp_packages || !AnyMCPServer()) return;
    AddQuiet([&outcome = outcome_, &setup = request_.setup, &tools = tools_, context = context_]() -> Result<void> {
      struct Server {
        bool selected;
        const char* package;
        const char* label;
      };
      const Server servers[] = {{setup.mcp_filesystem, installer::kFilesystemMCPPackage, "Filesystem MCP"},
                                {setup.mcp_memory, installer::kMemoryMCPPackage, "Memory MCP"}};
      for (const Server& server : servers) {
        // A missing package becomes a shortfall and the step still succeeds, so it does not stand
        // in the way of writing the MCP configuration. With only the filesystem server selected
        // and its package absent, the outcome gains one entry, "Filesystem MCP"; the memory server
        // is not looked up.
        if (!server.selected || installer::NpmPackageInstalled(tools.Programs(), context, server.package)) continue;
        outcome.shortfalls.push_back(
            {target::kMCPServers, server.label, fmt::format("pacote {} não instalado", server.package)});
      }
      return {};
    });
  }

  // One step passes both choices to EnsureMCP. Callers add it only with installs enabled and at
  // least one server selected.
  void AddMCPInstall() {
    Add(StepKind::kConfigure, target::kMCPServers, "Filesystem MCP",
        [&tools = tools_, context = context_, &setup = request_.setup] {
          return tools.EnsureMCP(context, setup.mcp_filesystem, setup.mcp_memory);
        });
  }

  void AddVault() {
    Add(StepKind::kConfigure, target::kVault, "Vault",
        Writing([](write::Writer& writer, const Request& request) {
          return vault::Ensure(writer, request.force, request.setup);
        }));
  }

  // Registered only where Obsidian is there to read it, and never in a dry
  // run; asked when the step is reached, after a possible install.
  void AddObsidianRegistration() {
    Add(
        StepKind::kConfigure, target::kObsidian, "Obsidian",
        [&request = request_] {
          return obsidian::EnsureVaultConfigured(request.environment, request.setup.vault_path);
        },
        [&request = request_, &tools = tools_] {
          return !request.dry_run && installer::IsObsidianInstalled(tools.Programs(), request.environment);
        });
  }

  // Adds up to three steps for a wanted runtime, in this order: install, proof that it starts,
  // configuration. An unwanted one yields at most a notice.
  void AddRuntime(Runtime runtime) {
    const installer::ToolCommand command = CommandOf(runtime);
    if (!Wanted(runtime)) {
      Announce(IsClaude(runtime) ? target::kClaude : target::kCodex, command.label + " não selecionado.",
               kNoticeSkipped);
      return;
    }
    // In the other orders AddEveryInstall has already added this install, and repeating it would
    // run it twice.
    if (WithEachTool() && Installs()) AddRuntimeInstall(runtime);
    // Configuring a runtime that cannot start would leave files nobody reads.
    if (!request_.dry_run) {
      // Added even when installs are off, so a runtime that was selected but is absent fails here,
      // ahead of the step that writes its files.
      AddQuiet([&tools = tools_, context = context_, command] {
        return installer::RequireToolReady(tools.Programs(), context, command);
      });
    }
    if (IsClaude(runtime)) {
      Add(StepKind::kConfigure, target::kClaudeConfig, "Claude Code",
          Writing([](write::Writer& writer, const Request& request) {
            return runtimes::EnsureClaude(writer, request.environment, request.force, request.setup);
          }));
    } else {
      Add(StepKind::kConfigure, target::kCodexConfig, "Codex",
          Writing([](write::Writer& writer, const Request& request) {
            return runtimes::EnsureCodex(writer, request.environment, request.force, request.setup);
          }));
    }
  }

  // With write_mcp_without_servers the configuration step is added even when no server is
  // selected. The install and the package check are then left out, as both require a selected
  // server.
  void AddMCP() {
    if (!AnyMCPServer() && !request_.write_mcp_without_servers) {
      Announce(target::kMCPConfig, "Nenhum servidor MCP selecionado.", kNoticeSkipped);
      return;
    }
    if (WithEachTool() && Installs() && AnyMCPServer()) AddMCPInstall();
    // Adds nothing when installs are enabled, so a plan has either the install or this check, not
    // both.
    AddMCPPackageCheck();
    Add(StepKind::kConfigure, target::kMCPConfig, "MCP",
        Writing([](write::Writer& writer, const Request& request) {
          return mcp::Ensure(writer, request.environment, request.force, request.setup);
        }));
  }

  // Placed after the vault, runtime and MCP steps, so the project is saved only once their writes
  // have had their turn.
  void AddSave() {
    Announce(target::kSave, "Salvando configuração e manifest...", kNoticeRunning);
    AddQuiet(Writing([](write::Writer& writer, const Request& request) {
      return config::SaveProject(writer, request.project_dir, request.setup);
    }));
    // Finish follows SaveProject because saving still goes through the writer; closing the session
    // earlier would leave that write outside it.
    if (request_.finish_session && request_.session) {
      AddQuiet([session = request_.session] { return session->Finish(); });
    }
  }

  void AddValidation() {
    Announce(target::kValidation, "Validação final", kNoticeRunning);
    // Succeeds whatever the checks find: Doctor's findings go to outcome.checks, and the caller
    // has to look there. Being last, it examines the state left by the steps before it.
    AddQuiet([&outcome = outcome_, &request = request_, &tools = tools_, context = context_]() -> Result<void> {
      outcome.checks =
          machine::Doctor(context, tools.Programs(), request.environment, request.project_dir, request.setup);
      return {};
    });
  }

  ContextPtr context_;
  // A capture such as `&request = request_` binds to the caller's object, not to this member, and
  // so remains usable once the builder is gone. Capturing `this` would not.
  const Request& request_;
  write::Writer& writer_;
  const installer::Installer& tools_;
  Outcome& outcome_;
  std::vector<Step> steps_;
};

}  // namespace

std::vector<Step> Plan(const ContextPtr& context, const Request& request, write::Writer& writer,
                       const installer::Installer& tools, Outcome& outcome) {
  // The builder is a temporary that ends with this statement, while the returned steps have yet to
  // run.
  return PlanBuilder(context, request, writer, tools, outcome).Build();
}

}  // namespace zelvo::provision
