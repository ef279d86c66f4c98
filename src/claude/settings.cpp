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

bool RunsCommand(const utils::Json& matcher, const std::string& command) {
  if (!matcher.is_object()) return false;
  auto hooks = matcher.find("hooks");
  if (hooks == matcher.end() || !hooks->is_array()) return false;
  for (const utils::Json& hook : *hooks) {
    if (hook.is_object() && hook.value("command", utils::Json()) == command) return true;
  }
  return false;
}

// Our matcher first, then the user's matchers of that event that do not run
// our command.
utils::Json MergedEvent(const utils::Json* existing, const std::string& command) {
  utils::Json merged = hookConfig(command);
  if (existing == nullptr || !existing->is_array()) return merged;
  for (const utils::Json& matcher : *existing) {
    if (!RunsCommand(matcher, command)) merged.push_back(matcher);
  }
  return merged;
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
