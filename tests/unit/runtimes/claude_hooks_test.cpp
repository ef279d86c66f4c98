/*
 * Checks how a POSIX hook script is prepared for its two shells and wired into Claude settings.
 * ShellHook swaps the interpreter line for sh, while PowerShellHook takes the text that
 * HereDocumentBody extracts and prints it from a PowerShell literal string. HookCommand quotes a
 * script path with ShellQuote, and HookConfig wraps the resulting command in JSON.
 */
#include <gtest/gtest.h>

#include "../support/provisioning.hpp"
#include "runtimes/claude_hooks.hpp"
#include "runtimes/claude_settings.hpp"

namespace zelvo::runtimes {
namespace {

using testing::Ran;
using testing::RunProgram;

TEST(ShellHook, RewritesOnlyTheInterpreterLine) {
  EXPECT_EQ(ShellHook("#!/bin/bash -e\ncat <<'EOF'\nx\nEOF\n"), "#!/usr/bin/env sh\ncat <<'EOF'\nx\nEOF\n");
  EXPECT_EQ(ShellHook("#!/bin/sh"), "#!/usr/bin/env sh");
  EXPECT_EQ(ShellHook("echo oi\n#!/bin/bash\n"), "echo oi\n#!/bin/bash\n");
}

struct BodyCase {
  std::string name;
  std::string script;
  std::string body;
};

// Blank space around the extracted text is trimmed, even when the end marker is absent. A script
// with no here-document comes back unchanged, final line break included.
TEST(HereDocumentBody, IsTheTextBetweenTheMarkers) {
  const BodyCase cases[] = {
      {"usual", "#!/bin/sh\ncat <<'EOF'\nlinha 1\nlinha 2\nEOF\nexit 0\n", "linha 1\nlinha 2"},
      {"crlf after the start", "cat <<'EOF'\r\n\r\nA\nEOF", "A"},
      {"no end marker", "cat <<'EOF'\n  resto sem fim  \n\n", "resto sem fim"},
      {"no here-document", "echo oi\n", "echo oi\n"},
      {"first end wins", "cat <<'EOF'\na\nEOF\nb\nEOF\n", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(HereDocumentBody(c.script), c.body) << c.name;
}

TEST(PowerShellHook, PrintsTheHereDocumentInUTF8) {
  EXPECT_EQ(PowerShellHook("#!/bin/sh\ncat <<'EOF'\nOlá — time\nEOF\nexit 0\n"),
            "$OutputEncoding = [System.Text.UTF8Encoding]::new()\n"
            "[Console]::OutputEncoding = [System.Text.UTF8Encoding]::new()\n"
            "@'\n"
            "Olá — time\n"
            "'@\n"
            "exit 0\n");
  // A body that already ends with a line break gets no second one.
  EXPECT_EQ(PowerShellHook("linha\n"),
            "$OutputEncoding = [System.Text.UTF8Encoding]::new()\n"
            "[Console]::OutputEncoding = [System.Text.UTF8Encoding]::new()\n@'\nlinha\n'@\nexit 0\n");
}

// A single quote cannot be escaped inside single quotes, so the word is closed, the quote is added
// in double quotes and the word is reopened: o'brien becomes 'o'"'"'brien'.
TEST(ShellQuote, QuotesEveryPathAsOneWord) {
  EXPECT_EQ(ShellQuote("/home/ana/.claude/hooks/stop.sh"), "'/home/ana/.claude/hooks/stop.sh'");
  EXPECT_EQ(ShellQuote("/o'brien/x"), "'/o'\"'\"'brien/x'");
  const std::string paths[] = {
      "/home/o'brien/.claude",  "/com espaço/e $HOME e `id`", "/aspas \"duplas\" e \\barra",
      "/linha\nquebrada",       "/'';'$(touch x)'",           "/*?[a]~",
      "",
  };
  for (const auto& path : paths) {
    // A real shell reads the quoted word back. The '%s' format adds no line break, so the output
    // must equal the path byte for byte.
    Ran ran = RunProgram("sh", {"-c", "printf '%s' " + ShellQuote(path)});
    EXPECT_EQ(ran.exit_code, 0) << path;
    EXPECT_EQ(ran.out, path);
  }
}

TEST(HookCommand, IsTheQuotedScriptPathInTheHooksFolder) {
  EXPECT_EQ(HookCommand("/h/.claude/hooks", "session-start"), "'/h/.claude/hooks/session-start.sh'");
  EXPECT_EQ(HookConfig("'x'"), utils::Json::parse(R"([{"hooks":[{"command":"'x'","type":"command"}]}])"));
}

}  // namespace
}  // namespace zelvo::runtimes
