/*
 * Checks provisioning at three levels: RunSteps with hand-made steps, Plan as a list of step
 * names, and Run from a request to its outcome. RecordingEmitter turns events into short strings
 * and StepName does the same for planned steps, so that order can be compared as plain lists. The
 * tests that call Plan or Run pass an installer built with skip_install, and what the steps could
 * not provide is read afterwards from the Outcome. A write session is optional in a request; where
 * one is used, it is opened first and handed over with it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "../support/files.hpp"
#include "../support/provisioning.hpp"
#include "provision/plan.hpp"
#include "provision/provision.hpp"
#include "provision/step.hpp"
#include "provision/targets.hpp"
#include "utils/process.hpp"
#include "write/plain_writer.hpp"

namespace zelvo::provision {
namespace detail {

// Keeps every event, and each one's kind and target as "<type> <target>".
class RecordingEmitter final : public events::Emitter {
 public:
  // Stores a copy, so messages, statuses and levels can still be examined after the runner has
  // returned.
  void Emit(const events::Event& event) override { events.push_back(event); }

  // Builds the list anew from the stored events on each call. A start event for the install of
  // node becomes "install:start node", and a notice about codex becomes "log codex".
  std::vector<std::string> Kinds() const {
    std::vector<std::string> kinds;
    for (const events::Event& event : events)
      kinds.push_back(std::string(events::EventKindText(event.kind)) + " " + event.target);
    return kinds;
  }

  // Nothing clears this list, so an emitter used for two runs holds the events of both. Sharing a
  // name with the events namespace is harmless, because a name before :: is looked up only among
  // namespaces, types and templates.
  std::vector<events::Event> events;
};

// Quiet steps are named without a target, so the expected lists can pin their number and position
// but not tell one from another. A new kind needs its own case here, or it shows up as "?".
std::string StepName(const Step& step) {
  switch (step.kind) {
    case StepKind::kInstall:
      return "install " + step.target;
    case StepKind::kConfigure:
      return "config " + step.target;
    case StepKind::kNotice:
      return "notice " + step.target;
    case StepKind::kQuiet:
      return "quiet";
  }
  // Reached only for a value outside the four cases; without it the function could run off its
  // end, which is undefined for a non-void function.
  return "?";
}

// The runner gets the address of sink for both outputs, so the stream must outlive the installer.
// The tests ensure that by declaring the stream first, as locals are destroyed in reverse order.
installer::Installer SilentInstaller(std::ostream& sink) {
  return installer::NewWithOptions(edges::NewRunner(edges::SystemProcessRunner(), &sink, &sink),
                                   edges::Environment::FromProcess(), {.skip_install = true});
}

}  // namespace detail

// Six steps cover the ways through the runner: a success, a notice, a step whose condition is
// false, a quiet step, a failure and a step behind the failure.
TEST(ProvisionSteps, ReportEachStepInOrderAndStopAtTheFirstFailure) {
  std::vector<std::string> ran;
  // Builds an action that records its name and then returns the given result, success by default.
  // Name and result are captured by value because the action runs long after this call has ended;
  // ran is captured by reference so that all actions fill one list.
  auto doing = [&ran](std::string name, Result<void> result = {}) {
    return [&ran, name, result] {
      ran.push_back(name);
      return result;
    };
  };
  // Vault must be missing from ran because its condition returns false, and claude because mcp
  // fails before it. The notice has no action at all, which leaves node, ready and mcp.
  const std::vector<Step> steps = {
      {.kind = StepKind::kInstall, .target = "node", .label = "Node.js", .action = doing("node")},
      {.kind = StepKind::kNotice, .target = "codex", .label = "Codex CLI não selecionado.",
       .notice_status = kNoticeSkipped},
      {.kind = StepKind::kConfigure, .target = "vault", .label = "Vault", .action = doing("vault"),
       .when = [] { return false; }},
      {.kind = StepKind::kQuiet, .action = doing("ready")},
      {.kind = StepKind::kConfigure, .target = "mcp-config", .label = "MCP",
       .action = doing("mcp", Fail("disco cheio"))},
      {.kind = StepKind::kConfigure, .target = "claude-config", .label = "Claude Code", .action = doing("claude")},
  };
  detail::RecordingEmitter events;
  auto result = RunSteps(steps, events);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "disco cheio");
  EXPECT_EQ(ran, (std::vector<std::string>{"node", "ready", "mcp"}));
  // Five events come from six steps: two for node, one for the notice and two for mcp. The skipped
  // vault, the quiet step and the unreached claude add none, and the indexes used below rely on
  // that.
  EXPECT_EQ(events.Kinds(), (std::vector<std::string>{"install:start node", "install:success node", "log codex",
                                                      "config:start mcp-config", "config:error mcp-config"}));
  const auto& e = events.events;
  auto status = [](const events::Event& event) { return std::string(events::EventStatusText(event.status)); };
  // Progress messages are built around the step's label, whereas the failure event further down
  // carries the error's own text.
  EXPECT_EQ(
      (std::vector<std::string>{e[0].message, status(e[0]), e[1].message, status(e[1])}),
      (std::vector<std::string>{"Verificando Node.js...", "checking", "Node.js instalado/configurado.", "installed"}));
  EXPECT_EQ((std::vector<std::string>{e[2].step, status(e[2]), e[2].message}),
            (std::vector<std::string>{kNoticeStep, "skipped", "Codex CLI não selecionado."}));
  EXPECT_EQ((std::vector<std::string>{e[4].message, status(e[4]), std::string(events::EventLevelText(e[4].level))}),
            (std::vector<std::string>{"disco cheio", "error", "error"}));
}

// A quiet step that fails ends the run without an event, so the returned result is the only place
// where its error shows.
TEST(ProvisionSteps, FailingInstallReportsItsErrorAndQuietStepsReportNothing) {
  detail::RecordingEmitter events;
  auto result = RunSteps({{.kind = StepKind::kQuiet, .action = [] { return Result<void>(Fail("sem claude")); }},
                          {.kind = StepKind::kInstall, .target = "node", .label = "Node.js", .action = [] {
                             return Result<void>();
                           }}},
                         events);
  ASSERT_FALSE(result);
  // Also proves that the node install never began, since it would have added a start event.
  EXPECT_TRUE(events.events.empty());

  // The emitter is used again without being reset. The exact comparison below works because the
  // first run left it empty.
  result = RunSteps({{.kind = StepKind::kInstall, .target = "codex", .label = "Codex CLI",
                      .action = [] { return Result<void>(Fail("npm falhou")); }}},
                    events);
  ASSERT_FALSE(result);
  EXPECT_EQ(events.Kinds(), (std::vector<std::string>{"install:start codex", "install:error codex"}));
  EXPECT_EQ(events.events.back().message, "npm falhou");
}

// The same step is run with two errors. An ordinary one goes to the tolerate callback and the
// sequence continues; a cancellation ends the run even though the callback is set.
TEST(ProvisionSteps, ATolerantStepReportsItsFailureAndTheRestGoesOnUnlessCancelled) {
  struct Case {
    const char* name;
    Error failure;
    std::vector<std::string> ran;
    // True when RunSteps must return the error. In that case the callback must not have been
    // called either.
    bool stops;
  };
  // With "sem rede" all three actions run and one failure is tolerated; with ErrCancelled only
  // obsidian runs and none is.
  const Case cases[] = {
      {"download failed", Error("sem rede"), {"obsidian", "mcp", "save"}, false},
      {"cancelled", utils::ErrCancelled, {"obsidian"}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> ran;
    std::vector<std::string> tolerated;
    auto doing = [&ran](std::string name, Result<void> result = {}) {
      return [&ran, name, result] {
        ran.push_back(name);
        return result;
      };
    };
    const std::vector<Step> steps = {
        {.kind = StepKind::kInstall, .target = "obsidian", .label = "Obsidian",
         .action = doing("obsidian", Fail(c.failure)),
         .tolerate = [&tolerated](const Error& failure) { tolerated.push_back(failure.message()); }},
        {.kind = StepKind::kConfigure, .target = "mcp-config", .label = "MCP", .action = doing("mcp")},
        {.kind = StepKind::kQuiet, .action = doing("save")},
    };
    detail::RecordingEmitter events;
    auto result = RunSteps(steps, events);
    EXPECT_EQ(result.has_value(), !c.stops) << c.name;
    EXPECT_EQ(ran, c.ran) << c.name;
    // Index 0 is the start event, so index 1 is the outcome of the install. It is an error in both
    // cases: tolerating a failure does not hide it from the events.
    EXPECT_EQ(events.Kinds().at(1), "install:error obsidian") << c.name;
    EXPECT_EQ(tolerated.size(), c.stops ? 0u : 1u) << c.name;
  }
}

// The three callers of the sequence, each with both runtimes and both MCP
// servers unless the case says otherwise.
struct PlanCase {
  const char* name;
  Request request;
  // Names as StepName gives them, compared as a whole list, so an extra, missing or moved step
  // fails the case.
  std::vector<std::string> steps;
};

class ProvisionPlan : public testing::TempHomeTest {};

// Only the plan is built here and no action is run, which is why one session can serve several
// cases and installs can be enabled without effect.
TEST_F(ProvisionPlan, OrderOfEachCaller) {
  std::ostringstream sink;
  const installer::Installer tools = detail::SilentInstaller(sink);
  auto session = write::NewWriteSession({.project_dir = project_});
  ASSERT_TRUE(session);
  // Drops Codex and both MCP servers. With announce_steps the plan then holds "notice codex" and
  // "notice mcp-config" in their place; without it, as in the last case, they are simply absent.
  config::Setup only_claude = DefaultTestSetup();
  only_claude.agent = config::AgentChoice("claude");
  only_claude.mcp_filesystem = only_claude.mcp_memory = false;

  // The install order is the main difference between the cases. Left unset, as in init, each
  // runtime is installed right before its own configuration; kBeforeVault puts the installs ahead
  // of "config vault", and kAfterVault directly behind it. Setting write_mcp_without_servers keeps
  // "config mcp-config" in the plan even when both servers are off.
  const PlanCase cases[] = {
      {"init",
       {.project_dir = project_, .environment = environment_,
        .setup = DefaultTestSetup(),
        .installs = {.enabled = true, .obsidian = true, .verify_runtimes = true},
        .session = *session,
        .finish_session = true,
        .validate = true,
        .announce_steps = true},
       {"config vault", "install node", "install claude", "quiet", "config claude-config", "install codex", "quiet",
        "config codex-config", "install obsidian", "config obsidian", "config filesystem-mcp", "config mcp-config",
        "notice save", "quiet", "quiet", "notice validation", "quiet"}},
      {"init dry run with Claude only and no MCP server",
       {.project_dir = project_, .environment = environment_,
        .setup = only_claude,
        .dry_run = true,
        .session = *session,
        .finish_session = true,
        .validate = true,
        .announce_steps = true},
       {"config vault", "config claude-config", "notice codex", "config obsidian", "notice mcp-config", "notice save",
        "quiet", "quiet", "notice validation", "quiet"}},
      {"studio",
       {.project_dir = project_, .environment = environment_,
        .setup = DefaultTestSetup(),
        .installs = {.enabled = true, .order = InstallOrder::kBeforeVault, .obsidian = true, .verify_node = true,
                     .verify_runtimes = true},
        .session = *session,
        .finish_session = true,
        .write_mcp_without_servers = true},
       {"install node", "install claude", "install codex", "install obsidian", "config filesystem-mcp",
        "config vault", "config obsidian", "quiet", "config claude-config", "quiet", "config codex-config",
        "config mcp-config", "quiet", "quiet"}},
      {"studio without MCP servers still writes their configuration",
       {.project_dir = project_, .environment = environment_,
        .setup = only_claude,
        .installs = {.order = InstallOrder::kBeforeVault},
        .write_mcp_without_servers = true},
       {"config vault", "config obsidian", "quiet", "config claude-config", "config mcp-config", "quiet"}},
      {"repair installing tools",
       {.project_dir = project_, .environment = environment_,
        .setup = DefaultTestSetup(),
        .installs = {.enabled = true, .order = InstallOrder::kAfterVault}},
       {"config vault", "install node", "install claude", "install codex", "config filesystem-mcp", "config obsidian",
        "quiet", "config claude-config", "quiet", "config codex-config", "config mcp-config", "quiet"}},
      {"repair without installs announces nothing",
       {.project_dir = project_, .environment = environment_,
        .setup = only_claude, .installs = {.order = InstallOrder::kAfterVault}},
       {"config vault", "config obsidian", "quiet", "config claude-config", "quiet"}},
  };
  for (const PlanCase& test : cases) {
    // Each case gets its own outcome and writer, declared ahead of the loop over the steps so that
    // they exist for as long as the steps do.
    Outcome outcome;
    std::vector<std::string> names;
    write::PlainWriter writer;
    for (const Step& step : Plan(Context::Background(), test.request, writer, tools, outcome)) {
      names.push_back(detail::StepName(step));
    }
    EXPECT_EQ(names, test.steps) << test.name;
  }
}

// What init goes on without: a failed Obsidian install when it is optional,
// and the selected MCP packages npm does not list when nothing installs them.
TEST_F(ProvisionPlan, ShortfallsOfARunThatGoesOn) {
  std::ostringstream sink;
  const installer::Installer tools = detail::SilentInstaller(sink);  // every install is refused
  // Plans the complete request but runs just the steps under test, so no vault or configuration is
  // written. The caller owns the Outcome and reads the recorded shortfalls from it after the run.
  auto run_steps = [&](const Request& request, Outcome& outcome) {
    write::PlainWriter writer;
    std::vector<Step> steps = Plan(Context::Background(), request, writer, tools, outcome);
    // The Obsidian install, and the quiet step right before the MCP
    // configuration (the package check); nothing else runs.
    std::vector<Step> picked;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const bool obsidian_install = steps[i].kind == StepKind::kInstall && steps[i].target == target::kObsidian;
      // The package check has no target of its own and is found by its neighbour: a quiet step at
      // i counts when step i + 1 targets the MCP configuration. Planning another step between the
      // two would break this selection. The test of i + 1 against the size matters because plans
      // can end in a quiet step.
      const bool package_check = steps[i].kind == StepKind::kQuiet && i + 1 < steps.size() &&
                                 steps[i + 1].target == target::kMCPConfig;
      if (obsidian_install || package_check) picked.push_back(steps[i]);
    }
    detail::RecordingEmitter events;
    return RunSteps(picked, events);
  };

  // The refused install fails, yet the run succeeds and the failure is kept as one shortfall with
  // target, label and message.
  Outcome optional;
  EXPECT_TRUE(run_steps({.project_dir = project_, .environment = environment_,
                         .setup = DefaultTestSetup(),
                         .installs = {.enabled = true, .obsidian = true, .obsidian_optional = true}},
                        optional));
  ASSERT_EQ(optional.shortfalls.size(), 1u);
  EXPECT_EQ(optional.shortfalls[0].target, target::kObsidian);
  EXPECT_EQ(optional.shortfalls[0].label, "Obsidian");
  EXPECT_EQ(optional.shortfalls[0].message, "obsidian não está instalado");

  // Differs from the request above only in lacking obsidian_optional. The same refusal now fails
  // the run and is returned as its error, not recorded as a shortfall.
  Outcome required;
  EXPECT_FALSE(run_steps({.project_dir = project_, .environment = environment_,
                          .setup = DefaultTestSetup(),
                          .installs = {.enabled = true, .obsidian = true}},
                         required));
  EXPECT_TRUE(required.shortfalls.empty());

  // No npm on this home's search path: neither package is listed.
  Outcome skipped;
  EXPECT_TRUE(run_steps({.project_dir = project_, .environment = environment_,
                         .setup = DefaultTestSetup(), .check_mcp_packages = true},
                        skipped));
  // Both servers are selected in the default setup, so two entries are expected, the filesystem
  // server first. Installs are not enabled here, so neither comes from Obsidian.
  ASSERT_EQ(skipped.shortfalls.size(), 2u);
  EXPECT_EQ(skipped.shortfalls[0].label, "Filesystem MCP");
  EXPECT_EQ(skipped.shortfalls[0].message, "pacote @modelcontextprotocol/server-filesystem não instalado");
  EXPECT_EQ(skipped.shortfalls[1].label, "Memory MCP");
}

class ProvisionRun : public testing::TempHomeTest {};

TEST_F(ProvisionRun, DryRunConfiguresEveryPartAndReportsItInOrder) {
  std::ostringstream sink;
  const installer::Installer tools = detail::SilentInstaller(sink);
  // Session and request each have a dry_run flag, and both are set here so that they agree.
  auto session = write::NewWriteSession({.project_dir = project_, .dry_run = true, .vault_dir = vault_});
  ASSERT_TRUE(session);
  config::Setup setup = DefaultTestSetup();
  // Choosing Codex alone makes Claude appear only as a notice, "log claude", with no configuration
  // events.
  setup.agent = config::AgentChoice("codex");
  detail::RecordingEmitter events;
  auto outcome = provision::Run(Context::Background(),
                     {.project_dir = project_,
                      .environment = environment_,
                      .setup = setup,
                      .dry_run = true,
                      .session = *session,
                      .finish_session = true,
                      .announce_steps = true},
                     tools, &events);

  // Must be an ASSERT, as the lines below dereference outcome. The streamed message is evaluated
  // only on failure, so error() is not called on a success.
  ASSERT_TRUE(outcome) << outcome.error().message();
  // The request does not ask for validation, hence no checks.
  EXPECT_TRUE(outcome->checks.empty());
  EXPECT_EQ(events.Kinds(),
            (std::vector<std::string>{"config:start vault", "config:success vault", "log claude",
                                      "config:start codex-config", "config:success codex-config",
                                      "config:start mcp-config", "config:success mcp-config", "log save"}));
  // A dry-run session still records the files it would have written, which shows that the steps
  // used this session and not one of their own.
  EXPECT_FALSE((*session)->manifest().files.empty()) << "the writes went through the request's session";
  EXPECT_FALSE(testing::Exists(project_ + "/.zelvo/manifest.json")) << "a dry run writes no manifest";
}

TEST_F(ProvisionRun, FailingVaultStopsTheRunAndIsReported) {
  std::ostringstream sink;
  const installer::Installer tools = detail::SilentInstaller(sink);
  // A regular file where the vault's parent folder should be makes creating the vault fail
  // whatever the user's permissions are, so the test also holds when run as root.
  const std::string blocker = root_ + "/ocupado";
  testing::WriteAll(blocker, "um arquivo onde o vault deveria estar");
  config::Setup setup = DefaultTestSetup();
  setup.vault_path = blocker + "/vault";
  detail::RecordingEmitter events;
  auto outcome = provision::Run(Context::Background(),
                     {.project_dir = project_, .environment = environment_,
                      .setup = setup, .installs = {.order = InstallOrder::kAfterVault},
                      .validate = true},
                     tools, &events);

  ASSERT_FALSE(outcome);
  // The start and the error of the vault are the whole list: no later configuration reports
  // anything, and validation is not reached although the request asks for it.
  EXPECT_EQ(events.Kinds(), (std::vector<std::string>{"config:start vault", "config:error vault"}));
  // The listener and the caller must be told the same thing about the failure.
  EXPECT_EQ(events.events.back().message, outcome.error().message());
  EXPECT_FALSE(testing::Exists(project_ + "/.zelvo/config.json")) << "nothing saved after the failure";
  EXPECT_FALSE(testing::Exists(claude_));
}

}  // namespace zelvo::provision
