#include "claude/settings.hpp"

#include "agents/slug.hpp"
#include "claude/hooks.hpp"
#include "utils/clean_path.hpp"

namespace zelvo::claude {
namespace {

// The event each hook script answers, in hookFiles() order.
constexpr std::string_view kHookEvents[] = {"SessionStart", "UserPromptSubmit", "Stop"};

Result<utils::Json> ParseSettingsObject(std::string_view text) {
  auto parsed = utils::ParseJSON(text);
  if (!parsed) return Fail(Wrap(parsed.error(), "settings.json do Claude inválido: %w"));
  if (!parsed->is_object()) return Fail("settings.json do Claude inválido: o conteúdo não é um objeto JSON");
  return std::move(*parsed);
}

bool RunsCommand(const utils::Json& hook, const std::string& command) {
  return hook.is_object() && hook.value("command", utils::Json()) == command;
}

// Our matcher first, then the user's matchers of that event. A matcher that
// also runs our command (an earlier copy of ours, or one the user added
// hooks to) loses our hook and keeps the user's; left without hooks, it
// goes. A matcher of any other shape is the user's and stays as it is.
utils::Json MergedEvent(const utils::Json* existing, const std::string& command) {
  utils::Json merged = hookConfig(command);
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
      if (!RunsCommand(hook, command)) kept_hooks.push_back(hook);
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

std::string shellQuote(std::string_view text) {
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

std::string hookCommand(const std::string& hooks_dir, std::string_view name) {
  return shellQuote(utils::JoinPath(hooks_dir, hookFile(name)));
}

utils::Json hookConfig(const std::string& command) {
  utils::Json hook = {{"command", command}, {"type", "command"}};
  return utils::Json::array({utils::Json{{"hooks", utils::Json::array({hook})}}});
}

Result<std::string> mergeSettings(std::string_view existing, const config::Setup& setup,
                                  const std::string& hooks_dir) {
  utils::Json settings = ZELVO_TRY(ParseSettingsObject(existing));
  ZELVO_TRY(CheckHooksShape(settings));
  utils::Json hooks = utils::Json::object();
  if (auto found = settings.find("hooks"); found != settings.end() && found->is_object()) hooks = *found;
  for (std::size_t i = 0; i < hookFiles().size(); ++i) {
    const std::string event(kHookEvents[i]);
    auto found = hooks.find(event);
    hooks[event] = MergedEvent(found == hooks.end() ? nullptr : &*found, hookCommand(hooks_dir, hookFiles()[i]));
  }
  settings["agent"] = agents::Slug(setup.SupervisorName);
  settings["hooks"] = std::move(hooks);
  return utils::DumpJSONFile(settings);
}

}  // namespace zelvo::claude
