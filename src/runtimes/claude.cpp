/*
 * Writes the agent team into the Claude Code folder and tells whether it is there. EnsureClaude
 * settles the folder first, then writes instructions, agents, command and hooks, and last
 * settings.json, whose hook commands point at the scripts handled just before. Everything goes
 * through the one writer, and the first error ends the sequence. IsClaudeComplete works apart from
 * that and only reads the disk.
 */
#include <cerrno>
#include <sys/stat.h>

#include <fmt/format.h>

#include "agents/names.hpp"
#include "embedded/assets.hpp"
#include "runtimes/claude.hpp"
#include "runtimes/claude_hooks.hpp"
#include "runtimes/claude_settings.hpp"
#include "runtimes/locations.hpp"
#include "templates/templates.hpp"
#include "utils/clean_path.hpp"
#include "utils/file_lock.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "write/writer.hpp"

namespace zelvo::runtimes {
namespace {

// Hooks must be executable, also when the user kept an existing script.
// Nothing is changed in a dry run, and nothing but a regular file: a link is
// the user's, and its target's mode is theirs to keep. `target` is where the
// writer says the script stands.
Result<void> MakeExecutable(const write::Writer& writer, const std::string& target) {
  if (writer.DryRun()) return {};
  struct stat info {};
  // lstat describes a link itself where stat would follow it, so a link fails the S_ISREG test. A
  // script that is not there is passed over without an error.
  if (::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return utils::SetRegularFileMode(target, 0755);
}

Result<void> WriteHooks(write::Writer& writer, const std::string& hooks_dir, bool force,
                        const config::Setup& setup) {
  // A false answer means the hooks folder is preserved: no script is written, yet EnsureClaude
  // still goes on to the settings.
  if (!ZELVO_TRY(write::EnsureWritableDir(writer, hooks_dir, force))) return {};
  for (std::string_view name : HookFiles()) {
    std::string_view asset = ZELVO_TRY(embedded::Files().ReadFile("claude/hooks/" + HookFile(name)));
    // The names go in once, before the two forms are made, so session-start.sh and
    // session-start.ps1 carry the same text.
    std::string script = agents::ApplyNames(asset, setup);
    std::string shell_path = utils::JoinPath(hooks_dir, HookFile(name));
    // WriteFile returns where the script ended up, which need not be shell_path; setting the mode
    // on shell_path could miss the file just written.
    const std::string landed = ZELVO_TRY(writer.WriteFile(shell_path, ShellHook(script), force));
    ZELVO_TRY(MakeExecutable(writer, landed));
    // No mode change follows, since the settings run only the .sh form.
    ZELVO_TRY(writer.WriteFile(utils::JoinPath(hooks_dir, std::string(name) + ".ps1"), PowerShellHook(script),
                               force));
  }
  return {};
}

Result<void> MergeSettingsFile(write::Writer& writer, const std::string& path, const std::string& hooks_dir,
                              const config::Setup& setup);

Result<void> WriteSettings(write::Writer& writer, const std::string& claude_dir, const std::string& hooks_dir,
                           const config::Setup& setup) {
  const std::string path = utils::JoinPath(claude_dir, "settings.json");
  // Reading, merging and writing all happen under the lock. A read before it could merge into old
  // text and drop what another holder of the lock had just written.
  return utils::UpdateLocked(path, [&] { return MergeSettingsFile(writer, path, hooks_dir, setup); });
}

Result<void> MergeSettingsFile(write::Writer& writer, const std::string& path, const std::string& hooks_dir,
                              const config::Setup& setup) {
  std::string existing;
  if (utils::PathExists(path)) {
    existing = ZELVO_TRY(utils::ReadFileText(path));
  } else {
    // Without a settings file, the embedded one goes through the same merge, so a first run and a
    // later one set the agent and hooks the same way.
    existing = std::string(ZELVO_TRY(embedded::Files().ReadFile("claude/settings.json")));
  }
  auto merged = MergeClaudeSettings(existing, setup, hooks_dir);
  // Settings that are not valid JSON, or whose hooks have an unexpected shape, end here before the
  // write, so the user's text is not replaced. The path is put in front of the reason.
  if (!merged) return Fail(Wrap(merged.error(), fmt::format("{}: %w", path)));
  // The plain writer always rewrites the merged settings; a write session's
  // own flags and resolver decide about a different file.
  ZELVO_TRY(writer.WriteConfigFile(path, *merged, false));
  return {};
}

templates::TransformFunc NameTransform(const config::Setup& setup) {
  // setup is captured by copy, so the returned function does not depend on how long the caller's
  // reference lives.
  return [setup](const std::string&, const std::string&, const std::string& content,
                 const templates::Data&) -> Result<std::string> {
    return agents::ApplyNames(content, setup);
  };
}

}  // namespace

Result<void> EnsureClaude(write::Writer& writer, const edges::Environment& environment, bool force,
                          const config::Setup& setup) {
  const templates::Data data = templates::NewData(setup);
  const std::string claude_dir = ZELVO_TRY(runtimes::ClaudeDir(environment));
  // A preserved folder ends the whole call here, so settings.json is not merged either.
  if (!ZELVO_TRY(write::EnsureWritableDir(writer, claude_dir, force))) return {};
  ZELVO_TRY(templates::WriteRendered(writer, "claude/CLAUDE.md.tmpl", utils::JoinPath(claude_dir, "CLAUDE.md"),
                                     force, data));
  // Only the agents get the name transform; the commands below are copied with the template data
  // alone.
  ZELVO_TRY(templates::CopyEmbeddedDir(writer, "claude/agents-template", utils::JoinPath(claude_dir, "agents"),
                                       data, force, NameTransform(setup)));
  ZELVO_TRY(templates::CopyEmbeddedDir(writer, "claude/commands", utils::JoinPath(claude_dir, "commands"), data,
                                       force));
  const std::string hooks_dir = utils::JoinPath(claude_dir, "hooks");
  ZELVO_TRY(WriteHooks(writer, hooks_dir, force, setup));
  return WriteSettings(writer, claude_dir, hooks_dir, setup);
}

bool IsClaudeComplete(const edges::Environment& environment) {
  auto claude_dir = runtimes::ClaudeDir(environment);
  // A folder that cannot be resolved counts as incomplete, since the bool result has no room for
  // an error.
  if (!claude_dir) return false;
  static constexpr std::string_view kRequired[] = {
      "CLAUDE.md",           "settings.json",          "agents/supervisor.md",
      "agents/backend.md",   "agents/frontend.md",     "agents/techlead.md",
      "agents/qa.md",        "agents/knowledge.md",    "agents/bootloader.md",
      "commands/team.md",    "hooks/session-start.sh", "hooks/user-prompt-submit.sh",
      "hooks/stop.sh",
  };
  for (std::string_view relative : kRequired) {
    if (!utils::PathExists(utils::JoinPath(*claude_dir, relative))) return false;
  }
  auto settings = utils::ReadFileText(utils::JoinPath(*claude_dir, "settings.json"));
  if (!settings) return false;
  // The names are looked for in the raw text, without parsing it; the commands registered under
  // them are not compared.
  for (std::string_view event : {"SessionStart", "UserPromptSubmit", "Stop"}) {
    if (settings->find(event) == std::string::npos) return false;
  }
  return true;
}

}  // namespace zelvo::runtimes
