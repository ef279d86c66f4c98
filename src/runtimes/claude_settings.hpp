// The Claude Code settings.json: the supervisor as default agent and the
// three hooks, merged into whatever else the user keeps there.
#pragma once

#include <string>
#include <string_view>

#include "config/setup.hpp"
#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::runtimes {

// The text in single quotes, each single quote inside written as '"'"', so
// that a shell reads it back as exactly one word whatever it holds (spaces,
// $, backquotes, quotes, line breaks).
std::string ShellQuote(std::string_view text);

// The command of a hook: the quoted absolute path of <hooks_dir>/<name>.sh.
std::string HookCommand(const std::string& hooks_dir, std::string_view name);

// [{"hooks": [{"command": <command>, "type": "command"}]}]
utils::Json HookConfig(const std::string& command);

// The settings text `existing` (a JSON object) with "agent" set to the
// supervisor's slug and each of SessionStart, UserPromptSubmit and Stop
// starting with the matcher that runs our hook of `hooks_dir`. Everything
// else stays, the user's own hooks included (an earlier copy of our matcher
// is dropped, so a second run changes nothing). Sorted keys, two-space
// indent, final line feed. Not an object: "settings.json do Claude
// inválido: <reason>".
Result<std::string> MergeClaudeSettings(std::string_view existing, const config::Setup& setup,
                                  const std::string& hooks_dir);

}  // namespace zelvo::runtimes
