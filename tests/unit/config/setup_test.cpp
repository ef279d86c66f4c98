/*
 * Follows the setup record from the user's words to disk and back. A runtime choice is parsed,
 * blanks are filled by ApplyDefaults, and Validate reports the first problem left. Loading decodes
 * the JSON before it validates, so a caller can receive a filled record along with an error,
 * whereas saving validates first and touches nothing if that fails. The file tests share a fixture
 * that gives each one its own project folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "config/project_file.hpp"
#include "config/setup.hpp"
#include "utils/files.hpp"
#include "write/plain_writer.hpp"

namespace zelvo::config {
namespace {

// Case and outer spaces are ignored, and an empty answer means both runtimes. "AMBOS" and "all"
// are other spellings of both.
TEST(ParseAgentChoice, AcceptsAliases) {
  const std::pair<std::string, std::string> cases[] = {
      {"  Claude Code ", "claude"}, {"AMBOS", "both"}, {"", "both"},          {"all", "both"},
      {"codex", "codex"},           {"claude-code", "claude"}, {"Both", "both"},
  };
  for (const auto& [input, expected] : cases) {
    auto choice = ParseAgentChoice(input);
    ASSERT_TRUE(choice) << input;
    EXPECT_EQ(choice->String(), expected);
  }
  // The refused text is quoted as typed, with its leading space, and not in its trimmed form.
  auto refused = ParseAgentChoice(" gemini");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "escolha de runtime inválida \" gemini\"; use claude, codex ou both");
}

// "both" satisfies each question, while a single runtime must exclude the other.
TEST(AgentChoice, WantsRuntimes) {
  EXPECT_TRUE(AgentChoice("both").WantsClaude());
  EXPECT_TRUE(AgentChoice("both").WantsCodex());
  EXPECT_FALSE(AgentChoice("claude").WantsCodex());
  EXPECT_FALSE(AgentChoice("codex").WantsClaude());
}

// A name of only spaces counts as blank. tech_lead_name is "   ", so it takes "Ana" from
// architect_name, and the empty supervisor_name takes "Orquestra" from orchestrator_name. A blank
// with no older name to follow gets the built-in one, as backend_name does.
TEST(ApplyDefaults, FillsBlanksAndFollowsLegacyAliases) {
  config::Setup setup;
  setup.tech_lead_name = "   ";
  setup.architect_name = "Ana";
  setup.orchestrator_name = "Orquestra";
  setup.qa_name = " Qa ";
  setup.ApplyDefaults("/p");
  EXPECT_EQ(setup.tech_lead_name, "Ana");
  EXPECT_EQ(setup.supervisor_name, "Orquestra");
  EXPECT_EQ(setup.qa_name, " Qa ");  // stored untrimmed
  EXPECT_EQ(setup.backend_name, "Vezezod");
  EXPECT_EQ(setup.bootloader_name, "Sentinel");
  EXPECT_EQ(setup.agent.String(), "both");
  EXPECT_EQ(setup.project_dir, "/p");
  EXPECT_FALSE(setup.mcp_filesystem);  // switches are never defaulted here
  // The vault path has no default to fall back on, so it stays empty and is left for Validate to
  // report.
  EXPECT_EQ(setup.vault_path, "");
}

// The record is repaired one field at a time, so each check sees a single problem.
TEST(Validate, ReportsTheFirstProblem) {
  config::Setup setup = DefaultSetup("/p");
  EXPECT_EQ(setup.Validate().error().message(), "caminho do Vault é obrigatório");
  setup.vault_path = "/v";
  EXPECT_TRUE(setup.Validate());
  setup.backend_name = " ";
  EXPECT_EQ(setup.Validate().error().message(), "nome do agente Backend é obrigatório");
  setup.backend_name = "B";
  setup.agent = AgentChoice(" ");
  // ApplyDefaults leaves a choice of one space as it is, although it turns an unset choice into
  // both. Validate therefore still sees the space and quotes it.
  setup.ApplyDefaults("/p");
  EXPECT_EQ(setup.Validate().error().message(), "escolha de runtime inválida \" \"");
}

// JSON and TOML hold UTF-8 only: such a path would be written as U+FFFD into
// every configuration file and point nowhere.
TEST(Validate, RefusesAVaultPathThatIsNotUTF8) {
  config::Setup setup = DefaultSetup("/p");
  // The byte \xe9 is an accented e in Latin-1, but in UTF-8 it opens a three-byte sequence, so the
  // "t" after it makes the path invalid. The error shows the bytes as escapes, which keeps the
  // message itself valid UTF-8.
  setup.vault_path = "/home/ana/Notas-\xe9t\xe9";
  EXPECT_EQ(setup.Validate().error().message(),
            "caminho do Vault não é UTF-8 válido: \"/home/ana/Notas-\\xe9t\\xe9\"; escolha uma pasta com nome em UTF-8");
  setup.vault_path = "/home/ana/Notas-été";
  EXPECT_TRUE(setup.Validate());
}

// Works on real files, in a folder that already contains an empty .zelvo, so a test only has to
// write the config it needs.
class ProjectFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs apart. The folder is still cleared first,
    // because a killed run may have left files under a reused id.
    dir_ = std::filesystem::temp_directory_path() /
           ("zelvo-config-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / ".zelvo");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the next load. Each call replaces the earlier content.
  void WriteConfig(const std::string& text) { std::ofstream(dir_ / ".zelvo" / "config.json") << text; }
  // Takes the value without checking for failure, so call it only once the file is known to exist.
  std::string ReadConfig() { return *utils::ReadFileText((dir_ / ".zelvo" / "config.json").string()); }
  std::filesystem::path dir_;
  write::PlainWriter plain;
};

// Keys match in any case, and switches accept "0" and 1 as well as true booleans. The old
// Orchestrator_Name fills supervisor_name, and saving writes just the current key, so an old file
// is converted by one load and save.
TEST_F(ProjectFile, LegacyAliasIsReadButNeverWritten) {
  WriteConfig(R"({"Orchestrator_Name": "Orq", "VAULT_PATH": "/v", "mcp_memory": "0", "mcp_filesystem": 1})");
  config::Setup setup;
  ASSERT_TRUE(LoadProject(dir_.string(), setup));
  EXPECT_EQ(setup.supervisor_name, "Orq");
  EXPECT_FALSE(setup.mcp_memory);
  EXPECT_TRUE(setup.mcp_filesystem);
  ASSERT_TRUE(SaveProject(plain, dir_.string(), setup));
  std::string saved = ReadConfig();
  EXPECT_NE(saved.find("\"supervisor_name\": \"Orq\""), std::string::npos);
  EXPECT_EQ(saved.find("orchestrator"), std::string::npos);
  EXPECT_EQ(saved.find("architect"), std::string::npos);
  EXPECT_EQ(saved.back(), '\n');
}

// Comparing whole vectors checks the count, the names and the order at once. The expected order is
// not alphabetical, so the JSON type must keep insertion order.
TEST_F(ProjectFile, WritesTheTwelveKeysInOrder) {
  config::Setup setup = DefaultSetup("/p");
  setup.vault_path = "/v";
  auto json = SetupToJSON(setup);
  std::vector<std::string> keys;
  for (auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"supervisor_name", "techlead_name", "backend_name", "frontend_name",
                                            "qa_name", "knowledge_name", "bootloader_name", "vault_path", "agent",
                                            "mcp_filesystem", "mcp_memory", "project_dir"}));
}

// Goes through the stages of a load in turn: finding the file, parsing it, decoding its values and
// validating the record.
TEST_F(ProjectFile, BadFilesGiveClearErrors) {
  config::Setup setup;
  auto missing = LoadProject((dir_ / "nowhere").string(), setup);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("config.json"), std::string::npos);

  WriteConfig("{ not json");
  auto malformed = LoadProject(dir_.string(), setup);
  ASSERT_FALSE(malformed);
  // Column 4 is where parsing stops: after "{ " the "n" could begin null, but the "o" cannot
  // continue it. The excerpt '{ no' ends at that character.
  EXPECT_EQ(malformed.error().message(), "configuração inválida em " + (dir_ / ".zelvo/config.json").string() +
                                             ": linha 1, coluna 4: JSON inválido perto de '{ no'");
  EXPECT_EQ(setup.supervisor_name, "");  // nothing decoded

  // 1e400 is well-formed JSON but beyond the range of a double, which ends near 1.8e308. That and
  // the long run of braces must both come back as ordinary errors naming the file.
  for (const std::string& hostile : {std::string(R"({"vault_path": "/v", "x": 1e400})"), std::string(300000, '{')}) {
    WriteConfig(hostile);
    auto refused = LoadProject(dir_.string(), setup);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message().starts_with("configuração inválida em ")) << refused.error().message();
  }

  WriteConfig(R"({"mcp_memory": "talvez", "vault_path": "/v"})");
  EXPECT_FALSE(LoadProject(dir_.string(), setup));

  WriteConfig(R"({"supervisor_name": "S"})");
  auto invalid = LoadProject(dir_.string(), setup);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message(), "caminho do Vault é obrigatório");
  EXPECT_EQ(setup.supervisor_name, "S");  // the decoded record comes back with the error
}

// Separates three cases: no file is a success with an empty optional, a decodable file is returned
// even if it would fail validation, and an unreadable one is an error. A caller can thus use
// defaults only in the first case, without overwriting a user's file.
TEST_F(ProjectFile, PresentFileIsLoadedOrRefusedNeverReplacedByDefaults) {
  auto none = LoadProjectIfPresent((dir_ / "nowhere").string());
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  WriteConfig(R"({"supervisor_name": "S"})");  // decodes, fails validation: still the user's file
  auto invalid = LoadProjectIfPresent(dir_.string());
  ASSERT_TRUE(invalid && invalid->has_value());
  EXPECT_EQ((*invalid)->supervisor_name, "S");

  const std::string path = (dir_ / ".zelvo/config.json").string();
  WriteConfig("{\n  \"vault_path\": \"/v\",\n");
  auto truncated = LoadProjectIfPresent(dir_.string());
  ASSERT_FALSE(truncated);
  EXPECT_TRUE(truncated.error().message().starts_with("configuração inválida em " + path + ": linha 3, coluna 1"))
      << truncated.error().message();

  // The file has to go first, since a link cannot be created over an existing name. A check that
  // follows links would call the dangling one absent and let defaults take its place.
  std::filesystem::remove(path);
  std::filesystem::create_symlink(dir_ / "nowhere.json", path);  // a dangling link is there, not absent
  EXPECT_FALSE(LoadProjectIfPresent(dir_.string()));
}

TEST_F(ProjectFile, SaveRefusesAnInvalidRecordAndWritesNothing) {
  // SetUp created this folder; it is removed so that the last check can show whether saving made
  // it again.
  std::filesystem::remove_all(dir_ / ".zelvo");
  config::Setup setup = DefaultSetup(dir_.string());
  // DefaultSetup leaves the vault path empty, so the record fails validation before any folder or
  // file is created.
  EXPECT_FALSE(SaveProject(plain, dir_.string(), setup));
  EXPECT_FALSE(std::filesystem::exists(dir_ / ".zelvo"));
}

}  // namespace
}  // namespace zelvo::config
