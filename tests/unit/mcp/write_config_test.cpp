/*
 * Runs the writers of Claude's mcp.json and Codex's config.toml against a temporary home and reads
 * the files back. The first group passes a plain writer and covers merging, forcing, malformed
 * input, links, file modes and broken markers. The second group opens a write session, where a
 * resolver with fixed answers, the safe flag and the dry-run flag decide what reaches the disk.
 * Ensure writes the files for the agent chosen in the setup, and WriteCloudAgentsConfig adds one
 * more server to both files. Many tests run a writer twice or in turn with another, because each
 * may change just its own part.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/provisioning.hpp"
#include "mcp/mcp.hpp"
#include "utils/json.hpp"
#include "write/write_session.hpp"

namespace zelvo::mcp {
namespace {

using testing::Exists;
using testing::ReadAll;
using testing::WriteAll;
using utils::Json;

class MCPConfig : public testing::TempHomeTest {
 protected:
  // Uses EXPECT because ASSERT needs a function that returns void. On a parse failure it returns a
  // null Json, so the caller's comparison fails too instead of reading an empty result.
  Json ClaudeFile() const {
    auto parsed = utils::ParseJSON(ReadAll(C("mcp.json")));
    EXPECT_TRUE(parsed.has_value()) << ReadAll(C("mcp.json"));
    return parsed ? *parsed : Json();
  }
  // The vault path is the third argument, which is why other tests read it back as args[2].
  Json FilesystemEntry() const {
    return {{"type", "stdio"},
            {"command", "npx"},
            {"args", {"-y", "@modelcontextprotocol/server-filesystem", vault_}}};
  }
  Json MemoryEntry() const {
    return {{"type", "stdio"},
            {"command", "npx"},
            {"args", {"-y", "@modelcontextprotocol/server-memory"}},
            {"env", {{"MEMORY_FILE_PATH", vault_ + "/AI/Memory/mcp-memory.jsonl"}}}};
  }
};

// The parsed comparison proves the content, but it says nothing about indent or line feeds, so the
// raw text is checked as well.
TEST_F(MCPConfig, WritesTheClaudeServers) {
  ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, false, DefaultTestSetup()));
  const std::string text = ReadAll(C("mcp.json"));
  EXPECT_EQ(ClaudeFile(), (Json{{"mcpServers", {{"zelvo-filesystem", FilesystemEntry()}, {"zelvo-memory", MemoryEntry()}}}}));
  // Two-space indent, member order type, command, args, env, one line feed.
  EXPECT_TRUE(text.starts_with("{\n  \"mcpServers\": {\n    \"zelvo-filesystem\": {\n      \"type\": \"stdio\",\n"
                               "      \"command\": \"npx\",\n      \"args\": [\n"))
      << text;
  EXPECT_TRUE(text.ends_with("}\n}\n")) << text;
  // The Claude writer must not create the Codex file as a side effect.
  EXPECT_FALSE(Exists(X("config.toml")));
}

// Without force the writer merges by server name. The old zelvo-memory entry is replaced as a
// whole, zelvo-filesystem is added, and the two foreign servers and the top-level member stay.
TEST_F(MCPConfig, KeepsOtherServersUnlessForced) {
  WriteAll(C("mcp.json"), R"({
  "mcpServers": {
    "remoto": {"type": "http", "url": "https://mcp.exemplo/x", "headers": {"X-Key": "k"}},
    "other": {"command": "other-server", "args": ["--flag"]},
    "zelvo-memory": {"command": "velho"}
  },
  "preferencia": true
})");
  ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, false, DefaultTestSetup()));
  Json file = ClaudeFile();
  EXPECT_EQ(file["mcpServers"]["other"], Json::parse(R"({"command": "other-server", "args": ["--flag"]})"));
  EXPECT_EQ(file["mcpServers"]["remoto"],
            Json::parse(R"({"type": "http", "url": "https://mcp.exemplo/x", "headers": {"X-Key": "k"}})"));
  EXPECT_EQ(file["mcpServers"]["zelvo-memory"], MemoryEntry());
  EXPECT_EQ(file["preferencia"], true);
  // Server names come out sorted.
  const std::string text = ReadAll(C("mcp.json"));
  // The input lists remoto before other, so this order can only come from sorting.
  EXPECT_LT(text.find("\"other\""), text.find("\"remoto\""));
  EXPECT_LT(text.find("\"remoto\""), text.find("\"zelvo-filesystem\""));

  // Force drops the old content entirely: the two foreign servers go, and so does the top-level
  // preferencia member.
  ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, true, DefaultTestSetup()));
  EXPECT_EQ(ClaudeFile(), (Json{{"mcpServers", {{"zelvo-filesystem", FilesystemEntry()}, {"zelvo-memory", MemoryEntry()}}}}));
}

// Switching a server off means it is not written, not that it is removed. The old entry keeps its
// command "antigo" and is not refreshed either.
TEST_F(MCPConfig, OnlyTheSwitchedOnServersAreWrittenAndNoneIsRemoved) {
  WriteAll(C("mcp.json"), R"({"mcpServers": {"zelvo-filesystem": {"command": "antigo"}}})");
  config::Setup setup = DefaultTestSetup();
  setup.mcp_filesystem = false;
  ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, false, setup));
  EXPECT_EQ(ClaudeFile(), (Json{{"mcpServers", {{"zelvo-filesystem", {{"command", "antigo"}}}, {"zelvo-memory", MemoryEntry()}}}}));
}

// An empty file, a blank one, a null document and a null mcpServers member all count as having no
// servers, so the result holds just the two default entries.
TEST_F(MCPConfig, EmptyOrNullFilesStartOver) {
  for (const std::string content : {"", "  \n", "null", R"({"mcpServers": null})"}) {
    WriteAll(C("mcp.json"), content);
    ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, false, DefaultTestSetup())) << content;
    EXPECT_EQ(ClaudeFile()["mcpServers"].size(), 2u) << content;
  }
}

// The four texts are broken JSON, an array, a number and an mcpServers member of the wrong type.
// The last two show that valid JSON is not enough: both the document and mcpServers must have the
// expected shape.
TEST_F(MCPConfig, AMalformedClaudeFileIsReportedAndLeftAlone) {
  for (const std::string content : {"{\"mcpServers\": {", "[]", "42", R"({"mcpServers": ["x"]})"}) {
    WriteAll(C("mcp.json"), content);
    auto result = WriteClaudeConfig(plain_, environment_, false, DefaultTestSetup());
    ASSERT_FALSE(result.has_value()) << content;
    EXPECT_TRUE(result.error().message().starts_with("mcp.json do Claude inválido: ")) << result.error().message();
    EXPECT_EQ(ReadAll(C("mcp.json")), content);
    // The cloud-agents writer serves both runtimes, so a bad Claude file must fail the call
    // without leaving a new config.toml behind.
    auto cloud = WriteCloudAgentsConfig(plain_, environment_, false);
    EXPECT_FALSE(cloud.has_value()) << content;
    EXPECT_EQ(ReadAll(C("mcp.json")), content);
    EXPECT_FALSE(Exists(X("config.toml")));
  }
  // With force the file starts over anyway.
  ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, true, DefaultTestSetup()));
  // The file still held the last bad text, with mcpServers as an array, when force replaced it.
  EXPECT_EQ(ClaudeFile()["mcpServers"].size(), 2u);
}

// The old block sits between user text on both sides. The line feed after its end marker belongs
// to the block, so of the two that open the lower text one is taken over by the new block and one
// stays as the blank line.
TEST_F(MCPConfig, WritesTheCodexBlockAndKeepsTheUsersSettings) {
  const std::string above = "model = \"o3\"\n# comentário do usuário\n\n[profiles.x]\nmodel = \"gpt\"\n";
  const std::string below = "\n\n[mcp_servers.meu]\ncommand = \"meu-servidor\"\n";
  WriteAll(X("config.toml"), above + "\n# zelvo-ruvek:start\nvelho\n# zelvo-ruvek:end" + below);
  ASSERT_TRUE(WriteCodexConfig(plain_, environment_, DefaultTestSetup()));
  const std::string once = ReadAll(X("config.toml"));
  EXPECT_EQ(once, above + "\n" + CodexBlock(DefaultTestSetup()) + "\n[mcp_servers.meu]\ncommand = \"meu-servidor\"\n")
      << once;
  // A second run must give the same bytes, or the file would change with each setup.
  ASSERT_TRUE(WriteCodexConfig(plain_, environment_, DefaultTestSetup()));
  EXPECT_EQ(ReadAll(X("config.toml")), once);
  // A separate TOML parser reads the result, which proves that the user's tables and the block
  // together still form a valid document.
  Json parsed = testing::ParseTOMLWithPython(X("config.toml"));
  EXPECT_EQ(parsed["model"], "o3");
  EXPECT_EQ(parsed["mcp_servers"]["meu"]["command"], "meu-servidor");
  EXPECT_EQ(parsed["mcp_servers"]["zelvo_filesystem"]["args"][2], vault_);
  EXPECT_FALSE(Exists(C("mcp.json")));
}

// An empty file gets no blank line above the block.
TEST_F(MCPConfig, AnEmptyCodexFileBecomesExactlyTheBlock) {
  WriteAll(X("config.toml"), "");
  ASSERT_TRUE(WriteCodexConfig(plain_, environment_, DefaultTestSetup()));
  EXPECT_EQ(ReadAll(X("config.toml")), CodexBlock(DefaultTestSetup()));
  // Removes the folder too, so the writer has to create it again before the file.
  std::filesystem::remove_all(codex_);
  ASSERT_TRUE(WriteCodexConfig(plain_, environment_, DefaultTestSetup()));
  EXPECT_EQ(ReadAll(X("config.toml")), CodexBlock(DefaultTestSetup()));
}

// The same path goes through two kinds of escaping, TOML and JSON. Reading both files back with a
// parser checks the value itself rather than one spelling of the escapes.
TEST_F(MCPConfig, VaultPathsWithQuotesBackslashesAndAccentsReadBackExactly) {
  config::Setup setup = DefaultTestSetup();
  setup.vault_path = root_ + "/Cofre \"Ação\" \\ 日本";
  ASSERT_TRUE(WriteCodexConfig(plain_, environment_, setup));
  ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, false, setup));
  Json toml = testing::ParseTOMLWithPython(X("config.toml"));
  EXPECT_EQ(toml["mcp_servers"]["zelvo_filesystem"],
            (Json{{"command", "npx"},
                  {"args", {"-y", "@modelcontextprotocol/server-filesystem", setup.vault_path}},
                  {"startup_timeout_sec", 20},
                  {"tool_timeout_sec", 120}}));
  // The memory file path is built from the vault path, so it needs the same escaping a second
  // time.
  EXPECT_EQ(toml["mcp_servers"]["zelvo_memory"]["env"]["MEMORY_FILE_PATH"],
            setup.vault_path + "/AI/Memory/mcp-memory.jsonl");
  EXPECT_EQ(ClaudeFile()["mcpServers"]["zelvo-filesystem"]["args"][2], setup.vault_path);
}

// The marker of the first block is a prefix of the cloud-agents marker. Matching must compare the
// whole marker, or rewriting one block could hit the other.
TEST_F(MCPConfig, CloudAgentsBlockFollowsTheMCPBlock) {
  ASSERT_TRUE(WriteCodexConfig(plain_, environment_, DefaultTestSetup()));
  ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, false, DefaultTestSetup()));
  ASSERT_TRUE(WriteCloudAgentsConfig(plain_, environment_, false));
  EXPECT_EQ(ReadAll(X("config.toml")), CodexBlock(DefaultTestSetup()) + "\n" + CodexCloudAgentsBlock());
  Json claude = ClaudeFile();
  EXPECT_EQ(claude["mcpServers"]["zelvo-cloud-agents"],
            (Json{{"type", "stdio"}, {"command", "zelvo"}, {"args", {"mcp-cloud", "serve"}}}));
  // Two servers from the setup and one for the cloud agents.
  EXPECT_EQ(claude["mcpServers"].size(), 3u);
  // Both writers replace their own block only.
  ASSERT_TRUE(WriteCodexConfig(plain_, environment_, DefaultTestSetup()));
  // Running both writers again must change neither the order of the blocks nor the single blank
  // line between them.
  ASSERT_TRUE(WriteCloudAgentsConfig(plain_, environment_, false));
  EXPECT_EQ(ReadAll(X("config.toml")), CodexBlock(DefaultTestSetup()) + "\n" + CodexCloudAgentsBlock());
  Json toml = testing::ParseTOMLWithPython(X("config.toml"));
  EXPECT_EQ(toml["mcp_servers"]["zelvo_cloud_agents"]["args"], (Json{"mcp-cloud", "serve"}));
}

// A writer that renamed a new file over the link would turn the link into a plain file, so the
// write has to reach the target. The target's permissions must survive as well.
TEST_F(MCPConfig, LinkedConfigurationFilesStayLinksAndKeepTheirMode) {
  const std::string dotfiles = root_ + "/dotfiles";
  WriteAll(dotfiles + "/config.toml", "model = \"o3\"\n");
  WriteAll(dotfiles + "/mcp.json", "{}\n");
  // The two modes differ from each other, so one fixed mode applied to both files would fail.
  std::filesystem::permissions(dotfiles + "/config.toml", std::filesystem::perms(0600));
  std::filesystem::permissions(dotfiles + "/mcp.json", std::filesystem::perms(0640));
  // The links need existing folders, which the writers would otherwise have made later.
  std::filesystem::create_directories(claude_);
  std::filesystem::create_directories(codex_);
  std::filesystem::create_symlink(dotfiles + "/config.toml", X("config.toml"));
  // A relative link, as dotfile managers make them.
  std::filesystem::create_symlink("../../dotfiles/mcp.json", C("mcp.json"));
  // The relative link must be resolved from the folder that holds it, not from the working
  // directory of the process.
  ASSERT_TRUE(Ensure(plain_, environment_, false, DefaultTestSetup()));
  ASSERT_TRUE(WriteCloudAgentsConfig(plain_, environment_, false));
  EXPECT_TRUE(testing::IsSymlink(X("config.toml")));
  EXPECT_TRUE(testing::IsSymlink(C("mcp.json")));
  EXPECT_EQ(testing::ModeOf(dotfiles + "/config.toml"), 0600u);
  EXPECT_EQ(testing::ModeOf(dotfiles + "/mcp.json"), 0640u);
  EXPECT_NE(ReadAll(dotfiles + "/config.toml").find("# zelvo-ruvek-cloud-agents:end"), std::string::npos);
  EXPECT_TRUE(ReadAll(dotfiles + "/config.toml").starts_with("model = \"o3\"\n\n# zelvo-ruvek:start\n"));
  // The target began as an empty object, so the three entries came through the link from the two
  // calls.
  EXPECT_EQ(ClaudeFile()["mcpServers"].size(), 3u);
  EXPECT_EQ(testing::TreeOf(dotfiles).size(), 2u);  // no temporary file left behind
}

// A config.toml Codex reads today is never turned into one it rejects: with
// broken markers nothing is written and the error names the lines to fix.
TEST_F(MCPConfig, BrokenMarkersInAValidCodexFileFailWithoutWriting) {
  // Each of these setups gives a block with different tables. TOML forbids defining a table twice,
  // so two blocks with the same servers would make the starting file invalid and miss the point of
  // the test.
  config::Setup filesystem_only = DefaultTestSetup();
  filesystem_only.mcp_memory = false;
  config::Setup memory_only = DefaultTestSetup();
  memory_only.mcp_filesystem = false;
  struct Case {
    std::string name, text, lines;
  };
  for (const Case& c : std::vector<Case>{
           {"start without end", "model = \"o3\"\n# zelvo-ruvek:start\n[mcp_servers.zelvo_filesystem]\ncommand = \"npx\"\n",
            "linha 2 (# zelvo-ruvek:start)"},
           {"block twice", "model = \"o3\"\n\n" + CodexBlock(filesystem_only) + "\n" + CodexBlock(memory_only),
            "linha 3 (# zelvo-ruvek:start), linha 10 (# zelvo-ruvek:end), linha 12 (# zelvo-ruvek:start), "
            "linha 21 (# zelvo-ruvek:end)"},
       }) {
    WriteAll(X("config.toml"), c.text);
    auto written = WriteCodexConfig(plain_, environment_, DefaultTestSetup());
    ASSERT_FALSE(written) << c.name;
    // The two extra characters are the colon and the space after the path, so the message must
    // open with the file it is about.
    EXPECT_EQ(written.error().message().substr(0, X("config.toml").size() + 2), X("config.toml") + ": ") << c.name;
    EXPECT_NE(written.error().message().find("nada foi gravado"), std::string::npos) << written.error().message();
    EXPECT_TRUE(written.error().message().ends_with("nas linhas: " + c.lines)) << written.error().message();
    EXPECT_EQ(ReadAll(X("config.toml")), c.text) << c.name;
    // The one entry is config.toml itself, so the failed call left neither a backup nor a
    // temporary file.
    EXPECT_EQ(testing::TreeOf(codex_).size(), 1u) << c.name;
  }
}

// Replacing a file by rename needs write permission on the folder, not on the file, so the file's
// own mode has to count. The error names the path, and the text stays.
TEST_F(MCPConfig, AReadOnlyCodexFileIsLeftAsItIs) {
  WriteAll(X("config.toml"), "model = \"o3\"\n");
  std::filesystem::permissions(X("config.toml"), std::filesystem::perms(0444));
  auto written = WriteCodexConfig(plain_, environment_, DefaultTestSetup());
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message().find(X("config.toml") + " é somente leitura"), std::string::npos)
      << written.error().message();
  EXPECT_EQ(ReadAll(X("config.toml")), "model = \"o3\"\n");
}

// Claude's two files appear together or not at all, and config.toml follows the Codex choice on
// its own.
TEST_F(MCPConfig, EnsureFollowsTheRuntimeChoice) {
  struct Case {
    std::string agent;
    bool claude, codex;
  };
  for (const Case& c : {Case{"claude", true, false}, Case{"codex", false, true}, Case{"both", true, true}}) {
    // Clears the files of the case before. Without this the codex case would still find the
    // mcp.json written for claude.
    std::filesystem::remove_all(home_);
    config::Setup setup = DefaultTestSetup();
    setup.agent = c.agent;
    ASSERT_TRUE(Ensure(plain_, environment_, false, setup)) << c.agent;
    EXPECT_EQ(Exists(C("mcp.json")), c.claude) << c.agent;
    EXPECT_EQ(Exists(home_ + "/.claude.json"), c.claude) << c.agent;
    EXPECT_EQ(Exists(X("config.toml")), c.codex) << c.agent;
  }
}

class MCPConfigInSession : public MCPConfig {
 protected:
  // The resolver answers conflict questions in place of a user; the dry-run test passes null. The
  // session goes back to the caller, who can read its manifest after the writes.
  std::shared_ptr<write::WriteSession> Open(std::shared_ptr<write::ConflictResolver> resolver, bool dry_run = false,
                                            bool safe = false) {
    write::WriteSessionOptions options;
    options.project_dir = project_;
    options.resolver = std::move(resolver);
    options.dry_run = dry_run;
    options.safe = safe;
    auto session = write::NewWriteSession(options);
    EXPECT_TRUE(session.has_value());
    return *session;
  }
};

// The first fixed answer is for folders and the second for files. Preserving a folder settles its
// files too, so the "replace" answer must have no effect here.
TEST_F(MCPConfigInSession, APreservedRuntimeFolderLeavesItsFileUntouched) {
  WriteAll(C("mcp.json"), "{}\n");
  WriteAll(X("config.toml"), "model = \"o3\"\n");
  auto resolver = std::make_shared<testing::FixedResolver>("preserve", "replace");
  {
    // The inner scope lets go of the session before the files are read.
    auto scoped_session = Open(resolver);
    ASSERT_TRUE(Ensure(*scoped_session, environment_, false, DefaultTestSetup()));
  }
  EXPECT_EQ(ReadAll(C("mcp.json")), "{}\n");
  EXPECT_EQ(ReadAll(X("config.toml")), "model = \"o3\"\n");
  // One question for each folder, Claude's first. Asking again for each file would make this list
  // longer.
  EXPECT_EQ(resolver->dir_questions, (std::vector<std::string>{claude_, codex_}));
}

// zelvo owns only its block of config.toml and its entries of mcp.json: an
// existing file is updated in place after a backup, every other byte and
// entry kept, without a conflict question; only a safe session preserves it.
TEST_F(MCPConfigInSession, ExistingRuntimeFilesGetZelvosPartsWithTheRestKept) {
  const std::string user_mcp = R"({"mcpServers":{"other":{"command":"x"}},"extra":1})" "\n";
  const std::string user_toml = "model = \"o3\"\n# nota do usuário\n";
  // Both rounds start from the same user files, because they are written anew at the top of the
  // loop.
  for (bool safe : {true, false}) {
    WriteAll(C("mcp.json"), user_mcp);
    WriteAll(X("config.toml"), user_toml);
    // The folders are kept as they are; a file question would be preserved.
    auto resolver = std::make_shared<testing::FixedResolver>("merge", "preserve");
    auto scoped_session = Open(resolver, false, safe);
    ASSERT_TRUE(Ensure(*scoped_session, environment_, false, DefaultTestSetup()));
    EXPECT_TRUE(resolver->file_questions.empty()) << safe;
    // A safe session keeps both files byte for byte, and the checks on merged content and backups
    // do not apply to it.
    if (safe) {
      EXPECT_EQ(ReadAll(C("mcp.json")), user_mcp);
      EXPECT_EQ(ReadAll(X("config.toml")), user_toml);
      continue;
    }
    const Json mcp = Json::parse(ReadAll(C("mcp.json")));
    EXPECT_EQ(mcp["mcpServers"]["other"]["command"], "x");
    EXPECT_EQ(mcp["extra"], 1);
    EXPECT_TRUE(mcp["mcpServers"].contains("zelvo-filesystem"));
    const std::string toml = ReadAll(X("config.toml"));
    EXPECT_TRUE(toml.starts_with(user_toml + "\n# zelvo-ruvek:start\n")) << toml;
    // Collects the manifest entries of the two shared files. Both must carry the merge action and
    // name a backup, and the exact list also fails if one is missing or recorded twice.
    std::vector<std::string> actions;
    for (const auto& file : scoped_session->manifest().files) {
      if (file.path.ends_with("/mcp.json") || file.path.ends_with("/config.toml")) {
        actions.push_back(file.action);
        EXPECT_FALSE(file.backup.empty()) << file.path;
      }
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"merge-owned", "merge-owned"}));
  }
  // The files on disk are now those of the last round, without safe, so the cloud agents are added
  // to files that already hold a block.
  auto resolver = std::make_shared<testing::FixedResolver>("merge", "preserve");

  // The cloud-agents writer always writes, session or not.
  {
    auto scoped_session = Open(resolver);
    ASSERT_TRUE(WriteCloudAgentsConfig(*scoped_session, environment_, false));
  }
  // The fixed answer for files is "preserve", so finding the server here shows that the answer did
  // not stop this writer.
  EXPECT_NE(ReadAll(X("config.toml")).find("zelvo_cloud_agents"), std::string::npos);
}

TEST_F(MCPConfigInSession, ADryRunWritesNothing) {
  // The session is kept outside the inner block because its manifest is read at the end.
  auto session = Open(nullptr, true);
  {
    ASSERT_TRUE(Ensure(*session, environment_, false, DefaultTestSetup()));
  }
  EXPECT_FALSE(Exists(home_ + "/.claude"));
  EXPECT_FALSE(Exists(home_ + "/.claude.json"));
  EXPECT_FALSE(Exists(home_ + "/.codex"));
  // The manifest still lists five files although none of the paths above exists, so a dry run
  // reports its plan without carrying it out.
  EXPECT_EQ(session->manifest().files.size(), 5u);
}

}  // namespace
}  // namespace zelvo::mcp
