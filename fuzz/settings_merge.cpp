// The merge of Claude Code's settings.json, whatever the user's file holds:
// it fails with an error or keeps every member zelvo does not manage (other
// top-level members, other hook events, the user's own matchers and hooks
// of the three managed events), and a second merge changes nothing.
#include <string>

#include "config/setup.hpp"
#include "fuzz_input.hpp"
#include "runtimes/claude_hooks.hpp"
#include "runtimes/claude_settings.hpp"
#include "utils/json.hpp"
#include "utils/trim_space.hpp"

namespace {

using zelvo::fuzz::Require;
using zelvo::utils::Json;

constexpr const char* kManagedEvents[] = {"SessionStart", "UserPromptSubmit", "Stop"};

bool IsManagedEvent(const std::string& name) {
  for (const char* event : kManagedEvents) {
    if (name == event) return true;
  }
  return false;
}

// Every hook object of the user's matchers (those not running one of
// `ours`) must appear in some matcher of `merged`.
bool KeepsUserHooks(const Json& before, const Json& merged, const std::string& ours) {
  if (!before.is_array()) return before.is_null();
  for (const Json& matcher : before) {
    if (!matcher.is_object()) {
      bool found = false;
      for (const Json& kept : merged) found = found || kept == matcher;
      if (!found) return false;
      continue;
    }
    const Json hooks = matcher.value("hooks", Json());
    if (!hooks.is_array()) {
      bool found = false;
      for (const Json& kept : merged) found = found || kept == matcher;
      if (!found) return false;
      continue;
    }
    for (const Json& hook : hooks) {
      if (hook.is_object() && hook.value("command", Json()) == ours) continue;
      bool found = false;
      for (const Json& kept : merged) {
        if (!kept.is_object() || !kept.contains("hooks") || !kept["hooks"].is_array()) continue;
        for (const Json& kept_hook : kept["hooks"]) found = found || kept_hook == hook;
      }
      if (!found) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string existing(zelvo::fuzz::AsText(data, size));
  const zelvo::config::Setup setup = zelvo::config::DefaultSetup("/projeto");
  const std::string hooks_dir = "/home/ana/.claude/hooks";

  auto merged_text = zelvo::runtimes::MergeClaudeSettings(existing, setup, hooks_dir);
  if (!merged_text) return 0;
  // A blank file (an editor's, or an interrupted write's) holds no settings.
  auto before = zelvo::utils::IsBlank(existing) ? zelvo::utils::Json::object() : zelvo::utils::ParseJSON(existing);
  auto merged = zelvo::utils::ParseJSON(*merged_text);
  Require(before.has_value() && before->is_object(), "only an object or a blank file merges", existing);
  Require(merged.has_value() && merged->is_object(), "the merge is a JSON object", *merged_text);

  for (const auto& [key, value] : before->items()) {
    if (key == "agent" || key == "hooks") continue;
    Require(merged->contains(key) && (*merged)[key] == value, "a merge keeps every unmanaged member", key);
  }
  if (before->contains("hooks")) {
    const Json& hooks = (*before)["hooks"];
    Require(hooks.is_object() || hooks.is_null(), "a merge keeps the user's hooks (not an object: an error)", existing);
    if (hooks.is_object()) {
      for (const auto& [event, matchers] : hooks.items()) {
        const Json& kept = (*merged)["hooks"][event];
        if (!IsManagedEvent(event)) {
          Require(kept == matchers, "a merge keeps every other hook event", event);
          continue;
        }
        size_t index = event == "SessionStart" ? 0 : event == "UserPromptSubmit" ? 1 : 2;
        const std::string ours = zelvo::runtimes::HookCommand(hooks_dir, zelvo::runtimes::HookFiles()[index]);
        Require(KeepsUserHooks(matchers, kept, ours), "a merge keeps every hook of the user", event);
      }
    }
  }
  auto again = zelvo::runtimes::MergeClaudeSettings(*merged_text, setup, hooks_dir);
  Require(again.has_value() && *again == *merged_text, "a second merge changes nothing", *merged_text);
  return 0;
}
