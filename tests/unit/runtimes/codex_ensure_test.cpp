/*
 * Runs EnsureCodex against a temporary home and inspects the instructions, prompts and agent files
 * it leaves in the Codex folder. The agent files are read back with a real TOML parser and
 * compared with the specs built from the same setup. The remaining tests cover what limits a run:
 * the write strategy chosen for a folder, the force flag, and files that are already there.
 * IsCodexComplete is checked after these runs, since it must notice a single absent prompt or a
 * skipped agents folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/provisioning.hpp"
#include "agents/role.hpp"
#include "agents/spec.hpp"
#include "runtimes/codex.hpp"
#include "write/write_session.hpp"

namespace zelvo::runtimes {
namespace {

using testing::Exists;
using testing::ReadAll;
using testing::WriteAll;
using utils::Json;

// Names relative to the prompts folder, spaces included. Tests that expect a full set of prompts
// loop over this list.
const char* const kPrompts[] = {"Architecture Analysis.md", "Domain Discovery.md", "Flow Mapping.md",
                                "Knowledge Extraction.md", "RFC.md"};

class CodexEnsure : public testing::TempHomeTest {
 protected:
  // Every agent file reads, through tomllib, as exactly the persona's three
  // values.
  void ExpectAgentFilesMatch(const config::Setup& setup) {
    // Paths follow the order of agents::Roles(), so index i names the same role in paths, in
    // parsed and in the spec lookup below. The files are handed to Python as one batch.
    std::vector<std::string> paths;
    for (const agents::Role& role : agents::Roles()) paths.push_back(X("agents/" + std::string(role.id) + ".toml"));
    std::vector<Json> parsed = testing::ParseTOMLFilesWithPython(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const std::string text = ReadAll(paths[i]);
      // Three line breaks mean one physical line per key: breaks inside the instructions have to
      // be written as escapes, not as a multi-line string.
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << paths[i];
      EXPECT_TRUE(text.starts_with("name = \"")) << paths[i];
      EXPECT_NE(text.find("\ndescription = \""), std::string::npos) << paths[i];
      EXPECT_NE(text.find("\ndeveloper_instructions = \""), std::string::npos) << paths[i];
      // The instructions themselves end with a line break, seen here as a backslash and an n
      // before the closing quote. The real line break follows the quote.
      EXPECT_TRUE(text.ends_with("\\n\"\n")) << paths[i];

      auto spec = agents::SpecFromClaude(agents::Roles()[i], setup);
      ASSERT_TRUE(spec.has_value());
      // Text that TOML cannot hold is written as U+FFFD, as JSON does.
      Json want = {{"name", spec->name}, {"description", spec->description},
                   {"developer_instructions", spec->developer_instructions}};
      // The expected values take a round trip through DumpJSON so that invalid bytes in a name
      // turn into U+FFFD on this side too. Comparing with the raw spec would fail for such names.
      EXPECT_EQ(parsed[i], Json::parse(utils::DumpJSON(want))) << paths[i];
    }
  }
};

// Also pins what is not written: no bootstrap entry among the prompts and no config.toml.
TEST_F(CodexEnsure, WritesInstructionsPromptsAndAgentFiles) {
  ASSERT_TRUE(EnsureCodex(plain_, environment_, false, DefaultTestSetup()));
  EXPECT_NE(ReadAll(X("AGENTS.md")).find(vault_ + "/AI/START.md"), std::string::npos);
  for (const char* prompt : kPrompts) EXPECT_TRUE(Exists(X(std::string("prompts/") + prompt))) << prompt;
  EXPECT_FALSE(Exists(X("prompts/bootstrap")));
  EXPECT_FALSE(Exists(X("config.toml")));
  EXPECT_TRUE(IsCodexComplete(environment_));
  ExpectAgentFilesMatch(DefaultTestSetup());

  const std::string supervisor = ReadAll(X("agents/supervisor.toml"));
  EXPECT_TRUE(supervisor.starts_with("name = \"Vael\"\n"));
  // Accents, dashes and arrows are written as they are.
  EXPECT_NE(supervisor.find("—"), std::string::npos);
  EXPECT_NE(supervisor.find("ç"), std::string::npos);
}

// The name has to reach the instructions as well as the name key, and the default name must not
// survive anywhere in the instructions.
TEST_F(CodexEnsure, ConfiguredNamesReachTheAgentFiles) {
  config::Setup setup = DefaultTestSetup();
  setup.supervisor_name = "Ana";
  ASSERT_TRUE(EnsureCodex(plain_, environment_, false, setup));
  Json supervisor = testing::ParseTOMLWithPython(X("agents/supervisor.toml"));
  EXPECT_EQ(supervisor["name"], "Ana");
  EXPECT_NE(supervisor["developer_instructions"].get<std::string>().find("Você é Ana"), std::string::npos);
  EXPECT_EQ(supervisor["developer_instructions"].get<std::string>().find("Vael"), std::string::npos);
}

// The names hold quotes, backslashes, line breaks, control characters, invalid UTF-8 and text that
// looks like TOML itself. Written without escaping, the last one would open a table of its own.
TEST_F(CodexEnsure, HostileNamesStillMakeValidAgentFiles) {
  config::Setup setup = DefaultTestSetup();
  setup.supervisor_name = "Ana \"Chefe\" \\ O'Hara";
  setup.tech_lead_name = "linha\nnova\r\ne \"\"\" fim";
  setup.backend_name = "Júlio Ação ✓";
  setup.frontend_name = "!!!";
  // The explicit length counts the 13 characters and the literal's closing NUL, so the name ends
  // in a NUL byte. The comparison below uses the same length.
  setup.qa_name = std::string("sino\a e \x01 e \x7f", 14);
  setup.knowledge_name = "bytes \xff\xfe ruins";
  setup.bootloader_name = "name = \"x\"\n[tabela]";
  ASSERT_TRUE(EnsureCodex(plain_, environment_, false, setup));
  ExpectAgentFilesMatch(setup);
  Json qa = testing::ParseTOMLWithPython(X("agents/qa.toml"));
  EXPECT_EQ(qa["name"], std::string("sino\a e \x01 e \x7f", 14));
}

// Preserving one subfolder is not an error: EnsureCodex still succeeds and writes the rest. The
// folder keeps exactly the user's file, so the installation does not count as complete.
TEST_F(CodexEnsure, APreservedAgentsFolderSkipsOnlyTheAgents) {
  WriteAll(X("agents/meu.toml"), "name = \"meu\"\n");
  struct PreserveAgents : testing::FixedResolver {
    using FixedResolver::FixedResolver;
    // Decides by the end of the path, so the parent Codex folder is still merged and its other
    // content gets written.
    Result<write::WriteStrategy> ResolveDir(const std::string& path, bool) override {
      return path.ends_with("/agents") ? write::WriteStrategy("preserve") : write::WriteStrategy("merge");
    }
  };
  write::WriteSessionOptions options;
  options.project_dir = project_;
  options.resolver = std::make_shared<PreserveAgents>("merge", "preserve");
  auto session = write::NewWriteSession(options);
  ASSERT_TRUE(session.has_value());
  ASSERT_TRUE(EnsureCodex(**session, environment_, false, DefaultTestSetup()));
  EXPECT_TRUE(Exists(X("AGENTS.md")));
  for (const char* prompt : kPrompts) EXPECT_TRUE(Exists(X(std::string("prompts/") + prompt))) << prompt;
  EXPECT_EQ(testing::TreeOf(X("agents")), (std::map<std::string, std::string>{{"meu.toml", "name = \"meu\"\n"}}));
  EXPECT_FALSE(IsCodexComplete(environment_));
}

// With the whole folder preserved, the call reports success although nothing was written. The tree
// comparison would reveal even one added file.
TEST_F(CodexEnsure, APreservedCodexFolderIsASilentSuccess) {
  WriteAll(X("config.toml"), "model = \"o3\"\n");
  write::WriteSessionOptions options;
  options.project_dir = project_;
  options.resolver = std::make_shared<testing::FixedResolver>("preserve", "replace");
  auto session = write::NewWriteSession(options);
  ASSERT_TRUE(session.has_value());
  ASSERT_TRUE(EnsureCodex(**session, environment_, false, DefaultTestSetup()));
  EXPECT_EQ(testing::TreeOf(codex_), (std::map<std::string, std::string>{{"config.toml", "model = \"o3\"\n"}}));
}

TEST_F(CodexEnsure, IsCompleteNeedsTheRFCPromptToo) {
  EXPECT_FALSE(IsCodexComplete(environment_));
  ASSERT_TRUE(EnsureCodex(plain_, environment_, false, DefaultTestSetup()));
  ASSERT_TRUE(IsCodexComplete(environment_));
  std::filesystem::remove(X("prompts/RFC.md"));
  EXPECT_FALSE(IsCodexComplete(environment_));
  // Two prompts are now absent. A run without force brings both back, because keeping existing
  // files does not stop absent ones from being written.
  std::filesystem::remove(X("prompts/Flow Mapping.md"));
  ASSERT_TRUE(EnsureCodex(plain_, environment_, false, DefaultTestSetup()));
  EXPECT_TRUE(IsCodexComplete(environment_));
}

// The third argument of EnsureCodex is what separates the two runs: false leaves the user's
// qa.toml alone, true replaces it with the generated one.
TEST_F(CodexEnsure, ExistingFilesAreKeptUnlessForced) {
  WriteAll(X("agents/qa.toml"), "name = \"meu\"\n");
  ASSERT_TRUE(EnsureCodex(plain_, environment_, false, DefaultTestSetup()));
  EXPECT_EQ(ReadAll(X("agents/qa.toml")), "name = \"meu\"\n");
  ASSERT_TRUE(EnsureCodex(plain_, environment_, true, DefaultTestSetup()));
  EXPECT_TRUE(ReadAll(X("agents/qa.toml")).starts_with("name = \"Vevava\"\n"));
}

}  // namespace
}  // namespace zelvo::runtimes
