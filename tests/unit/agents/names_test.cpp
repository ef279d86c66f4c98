/*
 * Checks how the configured persona names reach zelvo's texts. The tests build on Defaults(),
 * change the fields they need and compare what ApplyNames makes of an embedded template or a short
 * literal. In these texts a default name such as Vael becomes the configured name, while a `name:
 * vael` line gets its slug.
 */
#include <gtest/gtest.h>

#include <string>

#include "agents/names.hpp"
#include "agents/role.hpp"
#include "config/setup.hpp"
#include "embedded/assets.hpp"

namespace zelvo::agents {
namespace {

config::Setup Defaults() { return config::DefaultSetup("/projeto"); }

// A missing asset is recorded as a failure but does not stop the test; the caller goes on with an
// empty text.
std::string AgentTemplate(const std::string& file) {
  auto bytes = embedded::Files().ReadFile("claude/agents-template/" + file);
  EXPECT_TRUE(bytes.has_value()) << file;
  return bytes ? std::string(*bytes) : std::string();
}

// Counts matches that do not overlap, resuming after the end of each one. The needle must not be
// empty: find would then match at the same position forever.
std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
  return count;
}

TEST(Roles, ListTheSevenRolesInOrderWithTheirConfiguredNames) {
  config::Setup setup = Defaults();
  setup.qa_name = "Quésia";
  std::vector<std::string> ids;
  for (const Role& role : Roles()) ids.emplace_back(role.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"supervisor", "techlead", "backend", "frontend", "qa", "knowledge",
                                           "bootloader"}));
  EXPECT_EQ(NameFor(setup, "qa"), "Quésia");
  EXPECT_EQ(NameFor(setup, "bootloader"), "Sentinel");
  EXPECT_EQ(NameFor(setup, "desconhecido"), "");
  for (const Role& role : Roles()) {
    EXPECT_EQ(std::string(role.file_name), std::string(role.id) + ".md");
    // Uses a fresh setup because the one above already carries a changed qa_name.
    EXPECT_EQ(NameFor(Defaults(), role.id), role.source_name);
  }
}

TEST(ApplyNames, LeavesEveryAssetTextUnchangedWithTheDefaultNames) {
  const std::vector<std::string> paths = {
      "claude/hooks/session-start.sh", "claude/hooks/user-prompt-submit.sh", "claude/hooks/stop.sh",
      "claude/CLAUDE.md.tmpl",         "claude/commands/team.md.tmpl",       "codex/AGENTS.md.tmpl"};
  for (const Role& role : Roles()) {
    std::string text = AgentTemplate(std::string(role.file_name));
    EXPECT_EQ(ApplyNames(text, Defaults()), text) << role.file_name;
  }
  for (const auto& path : paths) {
    std::string text(*embedded::Files().ReadFile(path));
    EXPECT_EQ(ApplyNames(text, Defaults()), text) << path;
  }
}

TEST(ApplyNames, WritesAMultiWordNameAndItsSlug) {
  config::Setup setup = Defaults();
  setup.supervisor_name = "Maria Clara";
  const std::string original = AgentTemplate("supervisor.md");
  std::string text = ApplyNames(original, setup);
  EXPECT_TRUE(text.starts_with("---\nname: maria-clara\n")) << text.substr(0, 60);
  EXPECT_EQ(Count(text, "Vael"), 0u);
  EXPECT_GT(Count(original, "Vael"), 0u);
  // One for one: this holds as long as the template itself does not contain Maria Clara.
  EXPECT_EQ(Count(text, "Maria Clara"), Count(original, "Vael"));
  // The other personas keep their default names.
  EXPECT_GT(Count(text, "Rade"), 0u);
}

// Both names must be replaced in one go. Turning Vael into Rade first and then Rade into Vael
// would leave no Rade at all.
TEST(ApplyNames, SwappedNamesComeOutSwapped) {
  config::Setup setup = Defaults();
  setup.supervisor_name = "Rade";
  setup.tech_lead_name = "Vael";
  const std::string original = AgentTemplate("supervisor.md");
  std::string text = ApplyNames(original, setup);
  EXPECT_TRUE(text.starts_with("---\nname: rade\n"));
  EXPECT_EQ(Count(text, "Rade"), Count(original, "Vael"));
  EXPECT_EQ(Count(text, "Vael"), Count(original, "Rade"));

  std::string techlead = ApplyNames(AgentTemplate("techlead.md"), setup);
  EXPECT_TRUE(techlead.starts_with("---\nname: vael\n"));
}

TEST(ApplyNames, ReplacesDefaultNamesInsideLongerWordsAndKeepsEverythingElse) {
  config::Setup setup = Defaults();
  setup.knowledge_name = "Ana";
  setup.bootloader_name = "Bia";
  // Matching is by text, not by word: Zazedinho keeps its tail and becomes Anainho. After `name: `
  // the lower-case default gives way to the slug.
  EXPECT_EQ(ApplyNames("Zazedinho e Sentinela; name: zazed\nname: sentinel", setup),
            "Anainho e Biaa; name: ana\nname: bia");
  EXPECT_EQ(ApplyNames("sem nomes aqui: vael rade", setup), "sem nomes aqui: vael rade");
}

TEST(ApplyNames, WritesNamesWithQuotesAccentsAndSymbolsAsGiven) {
  config::Setup setup = Defaults();
  setup.supervisor_name = "O'Hara \"Chefe\" $HOME";
  setup.backend_name = "Júlio ação";
  setup.frontend_name = "***";
  // Running text takes the name verbatim, the name field its slug. *** has no letter or digit to
  // keep, so its slug falls back to zelvo.
  EXPECT_EQ(ApplyNames("name: vael\nVael, Vezezod, Reduz\nname: reduz", setup),
            "name: o-hara-chefe-home\nO'Hara \"Chefe\" $HOME, Júlio ação, ***\nname: zelvo");
}

TEST(ApplyNames, WritesANameAsOneLine) {
  config::Setup setup = Defaults();
  setup.supervisor_name = "Ana\nEOF\r\nrm -rf ~\r'@";
  // A run of line breaks becomes one space, so the \r\n before rm does not leave two. A raw break
  // would start a new line in a hook script or in front matter.
  EXPECT_EQ(ApplyNames("x Vael y\nname: vael\n", setup), "x Ana EOF rm -rf ~ '@ y\nname: ana-eof-rm-rf\n");
}

TEST(ApplyNames, NamesThatLookLikePlaceholdersAreWrittenAsTheyAre) {
  config::Setup setup = Defaults();
  setup.supervisor_name = "@@ZELVO_AGENT_NAME_qa@@";
  setup.qa_name = "Quésia";
  // An inserted name must not be scanned again, or the supervisor's name would turn into Quésia.
  EXPECT_EQ(ApplyNames("Vael / Vevava", setup), "@@ZELVO_AGENT_NAME_qa@@ / Quésia");
}

}  // namespace
}  // namespace zelvo::agents
