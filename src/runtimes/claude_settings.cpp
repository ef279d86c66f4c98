#include "runtimes/claude_settings.hpp"

#include "agents/slug.hpp"
#include "runtimes/claude_hooks.hpp"
#include "utils/clean_path.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::runtimes {
namespace {

// The event each hook script answers, in HookFiles() order.
constexpr std::string_view kHookEvents[] = {"SessionStart", "UserPromptSubmit", "Stop"};

Result<utils::Json> ParseSettingsObject(std::string_view text) {
  // An empty file (an editor's or an interrupted write's) holds no settings.
  if (utils::IsBlank(text)) return utils::Json::object();
  auto parsed = utils::ParseJSON(text);
  if (!parsed) return Fail(Wrap(parsed.error(), "settings.json do Claude inválido: %w"));
  if (!parsed->is_object()) return Fail("settings.json do Claude inválido: o conteúdo não é um objeto JSON");
  return std::move(*parsed);
}

// The command's text with the quoting of ShellQuote undone.
std::string Unquoted(std::string text) {
  if (text.size() < 2 || !text.starts_with('\'') || !text.ends_with('\'')) return text;
  text = text.substr(1, text.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 4, "'\"'\"") == 0) {
      out += '\'';
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One of our hook commands, wherever the Claude folder was reached from (a
// link, another spelling of ZELVO_CLAUDE_HOME): the script's name under a
// hooks/ folder is what identifies it.
bool IsOurHook(const utils::Json& hook, std::string_view script) {
  if (!hook.is_object()) return false;
  auto command = hook.find("command");
  if (command == hook.end() || !command->is_string()) return false;
  const std::string path = Unquoted(command->get<std::string>());
  const std::string tail = "hooks/" + std::string(script);
  return path == tail || path.ends_with("/" + tail);
}

// Our matcher first, then the user's matchers of that event. A matcher that
// also runs one of our scripts (an earlier copy of ours, or one the user
// added hooks to) loses our hook and keeps the user's; left without hooks, it
// goes. A matcher of any other shape is the user's and stays as it is.
utils::Json MergedEvent(const utils::Json* existing, const std::string& command, std::string_view script) {
  utils::Json merged = HookConfig(command);
  if (existing == nullptr || existing->is_null()) return merged;
  for (const utils::Json& matcher : *existing) {
    auto hooks = matcher.is_object() ? matcher.find("hooks") : matcher.end();
    if (!matcher.is_object() || hooks == matcher.end() || !hooks->is_array()) {
      merged.push_back(matcher);
      continue;
    }
    utils::Json kept = matcher;
    utils::Json& kept_hooks = kept["hooks"];
    kept_hooks = utils::Json::array();
    for (const utils::Json& hook : *hooks) {
      if (!IsOurHook(hook, script)) kept_hooks.push_back(hook);
    }
    if (kept_hooks.size() == hooks->size()) {
      merged.push_back(matcher);
    } else if (!kept_hooks.empty()) {
      merged.push_back(std::move(kept));
    }
  }
  return merged;
}

// The user's hooks must be an object of lists (or absent, or null): any
// other shape is refused rather than replaced, so nothing of theirs is lost.
Result<void> CheckHooksShape(const utils::Json& settings) {
  auto hooks = settings.find("hooks");
  if (hooks == settings.end() || hooks->is_null()) return {};
  if (!hooks->is_object()) return Fail("settings.json do Claude inválido: \"hooks\" não é um objeto JSON");
  for (std::string_view event : kHookEvents) {
    auto found = hooks->find(std::string(event));
    if (found != hooks->end() && !found->is_null() && !found->is_array()) {
      return Fail(fmt::format("settings.json do Claude inválido: \"hooks.{}\" não é uma lista JSON", event));
    }
  }
  return {};
}

}  // namespace

std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\"'\"'";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string HookCommand(const std::string& hooks_dir, std::string_view name) {
  return ShellQuote(utils::JoinPath(hooks_dir, HookFile(name)));
}

utils::Json HookConfig(const std::string& command) {
  utils::Json hook = {{"command", command}, {"type", "command"}};
  return utils::Json::array({utils::Json{{"hooks", utils::Json::array({hook})}}});
}

Result<std::string> MergeClaudeSettings(std::string_view existing, const config::Setup& setup,
                                  const std::string& hooks_dir) {
  utils::Json settings = ZELVO_TRY(ParseSettingsObject(existing));
  ZELVO_TRY(CheckHooksShape(settings));
  utils::Json hooks = utils::Json::object();
  if (auto found = settings.find("hooks"); found != settings.end() && found->is_object()) hooks = *found;
  for (std::size_t i = 0; i < HookFiles().size(); ++i) {
    const std::string event(kHookEvents[i]);
    auto found = hooks.find(event);
    hooks[event] = MergedEvent(found == hooks.end() ? nullptr : &*found, HookCommand(hooks_dir, HookFiles()[i]),
                               HookFile(HookFiles()[i]));
  }
  settings["agent"] = agents::Slug(setup.supervisor_name);
  settings["hooks"] = std::move(hooks);
  return utils::DumpJSONFile(settings);
}

}  // namespace zelvo::runtimes
