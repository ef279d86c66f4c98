// The local AI runtimes zelvo drives. Their text ("claude", "codex") is the
// command's name, the value of --runtime and of "runtime" in requests,
// session files and events.
#pragma once

#include <string_view>

#include "utils/error.hpp"

namespace zelvo::config {

enum class Runtime { kClaude, kCodex };

// "claude" or "codex".
std::string_view RuntimeText(Runtime runtime);

// "Claude Code" or "Codex CLI", as the user reads it.
std::string_view RuntimeLabel(Runtime runtime);

// A runtime named by its text or its label, in any case, with blank ends or
// a hyphen for the space ("Codex-CLI"); anything else is refused with an
// error that quotes it.
Result<Runtime> ParseRuntime(std::string_view text);

}  // namespace zelvo::config
