/*
 * Maps each runtime to its command text and its display label through constant tables, and parses
 * user input back by searching the texts first and the aliases second.
 */
#include "config/runtime.hpp"

#include "utils/ascii_case.hpp"
#include "utils/enum_texts.hpp"
#include "utils/quote.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::config {
namespace {

// Parsing searches this table with lowered input, so its texts must be in lower case.
constexpr utils::EnumTexts kRuntimeTexts{std::to_array<std::pair<Runtime, std::string_view>>({
    {Runtime::kClaude, "claude"},
    {Runtime::kCodex, "codex"},
})};

constexpr utils::EnumTexts kRuntimeLabels{std::to_array<std::pair<Runtime, std::string_view>>({
    {Runtime::kClaude, "Claude Code"},
    {Runtime::kCodex, "Codex CLI"},
})};

// What users and the desktop app also write: the labels in lower case.
constexpr utils::EnumTexts kRuntimeAliases{std::to_array<std::pair<Runtime, std::string_view>>({
    {Runtime::kClaude, "claude code"},
    {Runtime::kClaude, "claude-code"},
    {Runtime::kCodex, "codex cli"},
    {Runtime::kCodex, "codex-cli"},
})};

}  // namespace

std::string_view RuntimeText(Runtime runtime) { return kRuntimeTexts.Text(runtime); }

std::string_view RuntimeLabel(Runtime runtime) { return kRuntimeLabels.Text(runtime); }

// "  Codex-CLI " is trimmed and lowered to "codex-cli", misses the texts and matches an alias. The
// error quotes the input as it was given.
Result<Runtime> ParseRuntime(std::string_view text) {
  const std::string canonical = utils::LowerASCII(utils::TrimSpace(text));
  if (auto runtime = kRuntimeTexts.Find(canonical)) return *runtime;
  if (auto runtime = kRuntimeAliases.Find(canonical)) return *runtime;
  return Fail(Errorf("runtime inválido {}; use Claude Code ou Codex CLI", utils::QuoteEscaped(text)));
}

}  // namespace zelvo::config
