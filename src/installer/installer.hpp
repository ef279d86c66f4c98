// Making sure the external tools zelvo drives are present, and installing
// the missing ones: Node.js and npm through the system's package manager,
// Claude Code, Codex CLI and the MCP servers through npm, and Obsidian as the
// official AppImage. Every install is described as a plan and confirmed
// first, so the interactive commands and the studio bridge share this code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "edges/environment.hpp"
#include "edges/runner.hpp"
#include "installer/plan.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::installer {

struct NpmTool;

// Asked before each install: true lets it proceed. An error is passed on
// to the caller of the ensure operation unchanged.
using Confirmer = std::function<Result<bool>(const InstallPlan&)>;

struct Options {
  bool skip_install = false;     // SkipInstall
  bool assume_yes = false;       // AssumeYes
  bool non_interactive = false;  // NonInteractive
  Confirmer confirm;             // may be empty
  // The command line to show when an install fails for want of rights
  // ("sudo zelvo repair --install-tools").
  std::string elevated_command;
};

class Installer {
 public:
  // Starts the programs; where the output of installing processes goes
  // (terminal or events).
  edges::Runner runner;
  // The command's environment: the home the Obsidian AppImage goes under.
  edges::Environment environment;
  bool skip_install = false;     // SkipInstall
  bool assume_yes = false;       // AssumeYes
  bool non_interactive = false;  // NonInteractive
  Confirmer confirm;
  std::string elevated_command;

  // Each ensure operation succeeds at once when the tool is there, fails
  // when it is missing and installs are skipped, and otherwise installs it
  // after confirmation. The context also bounds the started processes and
  // the downloads.
  Result<void> EnsureNode(const ContextPtr& context) const;
  Result<void> EnsureClaude(const ContextPtr& context) const;
  Result<void> EnsureCodex(const ContextPtr& context) const;
  Result<void> EnsureMCP(const ContextPtr& context, bool filesystem, bool memory) const;
  Result<void> EnsureObsidian(const ContextPtr& context) const;

  // The confirmation step, in this order: the confirmer when set, then
  // AssumeYes, then a refusal that says why.
  Result<void> ConfirmPlan(const InstallPlan& plan) const;

  // What finds and starts the programs.
  const edges::ProcessRunner& Programs() const { return *runner.programs; }

 private:
  Result<void> InstallNode(const ContextPtr& context) const;
  Result<void> EnsureNpmTool(const ContextPtr& context, const NpmTool& tool) const;
  Result<void> NpmInstall(const ContextPtr& context, const std::string& npm,
                          const std::vector<std::string>& packages) const;
  Result<void> InstallObsidianLinux(const ContextPtr& context) const;
};

Installer NewWithOptions(edges::Runner runner, edges::Environment environment, Options options);

}  // namespace zelvo::installer
