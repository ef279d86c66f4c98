// The runtime vocabulary: its texts and labels read back, the names users
// write are accepted, and anything else is refused quoting what was given.
#include "config/runtime.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvo::config {
namespace {

// Both the short text and the display label must parse back to the same runtime, so either form
// can be stored or shown and later read again.
TEST(RuntimeVocabulary, TextsAndLabelsReadBack) {
  const struct {
    Runtime runtime;
    std::string text, label;
  } runtimes[] = {
      {Runtime::kClaude, "claude", "Claude Code"},
      {Runtime::kCodex, "codex", "Codex CLI"},
  };
  for (const auto& c : runtimes) {
    EXPECT_EQ(RuntimeText(c.runtime), c.text);
    EXPECT_EQ(RuntimeLabel(c.runtime), c.label);
    EXPECT_EQ(ParseRuntime(c.text), c.runtime) << c.text;
    EXPECT_EQ(ParseRuntime(c.label), c.runtime) << c.label;
  }
}

// Outer spaces, tabs and newlines are dropped, case is ignored, and a hyphen may stand for the
// space: "  Codex-CLI " reads as "codex cli".
TEST(RuntimeVocabulary, AcceptsTheNamesUsersWrite) {
  const std::pair<std::string, Runtime> names[] = {
      {"  Codex-CLI ", Runtime::kCodex}, {"CODEX", Runtime::kCodex},       {"codex cli", Runtime::kCodex},
      {"claude-code", Runtime::kClaude}, {"\tClaude\n", Runtime::kClaude}, {"CLAUDE CODE", Runtime::kClaude},
  };
  for (const auto& [text, runtime] : names) EXPECT_EQ(ParseRuntime(text), runtime) << text;
}

// These are near misses: a doubled inner space and an underscore are not forgiven, and "both" is
// refused because a single runtime is expected here.
TEST(RuntimeVocabulary, RefusesOtherTextQuotingIt) {
  for (const std::string text : {"", "gpt", "both", "claude  code", "codex_cli", "cla\xffude"}) {
    auto parsed = ParseRuntime(text);
    ASSERT_FALSE(parsed) << text;
    // The stray byte is quoted as the four characters \xff, which keeps the message valid text.
    // The other inputs are quoted as they are.
    EXPECT_EQ(parsed.error().message(), "runtime inválido \"" +
                                            (text == "cla\xffude" ? std::string("cla\\xffude") : text) +
                                            "\"; use Claude Code ou Codex CLI");
  }
}

}  // namespace
}  // namespace zelvo::config
