#include <gtest/gtest.h>

#include "config/setup.hpp"
#include "runtimes/claude_hooks.hpp"
#include "runtimes/claude_settings.hpp"
#include "utils/json.hpp"

namespace zelvo::runtimes {
namespace {

using utils::Json;

const std::string kHooksDir = "/home/ana/.claude/hooks";

Result<std::string> MergeInto(const std::string& existing) {
  return MergeClaudeSettings(existing, config::DefaultSetup("/projeto"), kHooksDir);
}

// User files whose hooks are of a shape zelvo cannot merge into: refused,
// so that the file is left as it is instead of losing what it holds.
TEST(MergeSettings, RefusesHooksItCannotKeep) {
  const struct {
    std::string name, existing, message;
  } cases[] = {
      {"hooks a text", R"({"hooks": "meus"})", "settings.json do Claude inválido: \"hooks\" não é um objeto JSON"},
      {"hooks a list", R"({"hooks": [1]})", "settings.json do Claude inválido: \"hooks\" não é um objeto JSON"},
      {"managed event an object", R"({"hooks": {"Stop": {"x": 1}}})",
       "settings.json do Claude inválido: \"hooks.Stop\" não é uma lista JSON"},
  };
  for (const auto& c : cases) {
    auto merged = MergeInto(c.existing);
    ASSERT_FALSE(merged.has_value()) << c.name;
    EXPECT_EQ(merged.error().message(), c.message) << c.name;
  }
}

// A matcher of the user that also runs our hook keeps the user's hooks (and
// loses only ours); matchers of other shapes stay; a second merge changes
// nothing. Found by fuzz/settings_merge.
TEST(MergeSettings, KeepsEveryHookOfTheUser) {
  const std::string ours = HookCommand(kHooksDir, HookFiles()[2]);
  const Json user_hook = {{"type", "command"}, {"command", "notify-send fim"}};
  Json existing = {{"hooks",
                    {{"Stop", Json::array({Json{{"matcher", "*"}, {"hooks", Json::array({HookConfig(ours)[0]["hooks"][0], user_hook})}},
                                           Json("texto solto"), Json{{"matcher", "sem hooks"}}})},
                     {"SessionStart", nullptr}}}};
  auto merged = MergeInto(existing.dump());
  ASSERT_TRUE(merged.has_value()) << merged.error().message();
  Json stop = Json::parse(*merged)["hooks"]["Stop"];
  ASSERT_EQ(stop.size(), 4u) << stop.dump();
  EXPECT_EQ(stop[0], HookConfig(ours)[0]);
  EXPECT_EQ(stop[1], (Json{{"matcher", "*"}, {"hooks", Json::array({user_hook})}}));
  EXPECT_EQ(stop[2], "texto solto");
  EXPECT_EQ(stop[3], (Json{{"matcher", "sem hooks"}}));

  auto again = MergeInto(*merged);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *merged);
}

}  // namespace
}  // namespace zelvo::runtimes
