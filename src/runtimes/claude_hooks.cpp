/*
 * Turns one shell script into the two forms that are installed. ShellHook replaces the interpreter
 * line and keeps the rest, while PowerShellHook takes the printed text from HereDocumentBody and
 * wraps it in a PowerShell here-string. These functions only transform text; writing the results
 * is left to the caller.
 */
#include "runtimes/claude_hooks.hpp"

#include "utils/trim_space.hpp"

namespace zelvo::runtimes {

// The settings merge pairs these names with its event list by index, so a change of order or count
// here must be made there too.
const std::array<std::string_view, 3>& HookFiles() {
  static const std::array<std::string_view, 3> names = {"session-start", "user-prompt-submit", "stop"};
  return names;
}

std::string HookFile(std::string_view name) { return std::string(name) + ".sh"; }

std::string ShellHook(std::string_view script) {
  if (!script.starts_with("#!")) return std::string(script);
  std::size_t end = script.find('\n');
  // The rest starts at the line feed itself, so the new first line needs none added; a script of
  // one line leaves it empty.
  std::string rest = end == std::string_view::npos ? "" : std::string(script.substr(end));
  return "#!/usr/bin/env sh" + rest;
}

std::string HereDocumentBody(std::string_view script) {
  constexpr std::string_view kStart = "cat <<'EOF'";
  std::size_t start = script.find(kStart);
  if (start == std::string_view::npos) return std::string(script);
  std::string_view rest = script.substr(start + kStart.size());
  while (!rest.empty() && (rest.front() == '\r' || rest.front() == '\n')) rest.remove_prefix(1);
  // The line feed in the search keeps an EOF in the middle of a line from ending the body. It is
  // left out of the result.
  std::size_t end = rest.find("\nEOF");
  if (end == std::string_view::npos) return std::string(utils::TrimSpace(rest));
  return std::string(rest.substr(0, end));
}

std::string PowerShellHook(std::string_view script) {
  std::string body = HereDocumentBody(script);
  // PowerShell accepts the closing '@ only at the start of a line, so the body has to end with a
  // line feed.
  if (!body.ends_with('\n')) body += '\n';
  return "$OutputEncoding = [System.Text.UTF8Encoding]::new()\n"
         "[Console]::OutputEncoding = [System.Text.UTF8Encoding]::new()\n"
         "@'\n" +
         body + "'@\nexit 0\n";
}

}  // namespace zelvo::runtimes
