// The three Claude Code hook scripts, in the shell form the settings run
// and in a PowerShell form that prints the same text.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zelvo::runtimes {

// In order: session-start, user-prompt-submit, stop.
const std::array<std::string_view, 3>& HookFiles();

// "<name>.sh", the file the settings reference.
std::string HookFile(std::string_view name);

// The script with its interpreter line (when it has one) made
// "#!/usr/bin/env sh".
std::string ShellHook(std::string_view script);

// A PowerShell script that prints the here-document of the shell script in
// UTF-8 and exits with 0.
std::string PowerShellHook(std::string_view script);

// What the shell script prints: the text between "cat <<'EOF'" and the
// closing "EOF" line; the whole script when it has no such here-document.
std::string HereDocumentBody(std::string_view script);

}  // namespace zelvo::runtimes
