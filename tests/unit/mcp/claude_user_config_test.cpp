/*
 * Tests how the managed MCP servers are merged into the .claude.json that Claude Code also uses
 * for its own data. Each test prepares that file in a temporary home, runs WriteClaudeConfig,
 * WriteCloudAgentsConfig or Ensure, and reads the result back. Most calls go through the fixture's
 * plain_ writer; one test uses write sessions to check dry runs, safe mode, backups and the
 * manifest. Throughout, foreign content, key order, permissions and links must survive, and a file
 * that cannot be merged must stay untouched.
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
using testing::ModeOf;
using testing::ReadAll;
using testing::WriteAll;
using utils::OrderedJson;

// What Claude Code itself keeps in the file: much more than servers.
constexpr const char* kClaudeCodeFile = R"({
  "numStartups": 3,
  "userID": "4f1c2d",
  "projects": {"/work/p": {"allowedTools": [], "history": [{"display": "oi"}]}},
  "mcpServers": {
    "meu": {"type": "http", "url": "https://mcp.exemplo/x", "headers": {"X-Key": "k"}},
    "zelvo-memory": {"command": "velho"},
    "antes": {"command": "a"}
  },
  "autoUpdates": false,
  "ratio": 0.25
})";

class ClaudeUserConfigTest : public testing::TempHomeTest {
 protected:
  std::string UserFile() const { return home_ + "/.claude.json"; }
  // Parses into an order-keeping object, which the key comparisons rely on. Text that does not
  // parse records a failure and yields a default value, so the test goes on to its next check.
  OrderedJson Read(const std::string& path) const {
    auto parsed = utils::ParseOrderedJSON(ReadAll(path));
    EXPECT_TRUE(parsed.has_value()) << ReadAll(path);
    return parsed ? *parsed : OrderedJson();
  }
  // Keys come in file order, so comparing two lists checks positions as well as presence.
  std::vector<std::string> Keys(const OrderedJson& object) const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
  }
  // Opens a session on the test project with the shared resolver. EXPECT is used because the
  // ASSERT macros only work in functions returning void.
  std::shared_ptr<write::WriteSession> Open(bool dry_run, bool safe = false) {
    write::WriteSessionOptions options;
    options.project_dir = project_;
    options.dry_run = dry_run;
    options.safe = safe;
    options.resolver = resolver_;
    auto session = write::NewWriteSession(options);
    EXPECT_TRUE(session.has_value());
    return *session;
  }
  // Held by the fixture so that a test can look at the questions asked after its sessions have
  // run.
  std::shared_ptr<testing::FixedResolver> resolver_ = std::make_shared<testing::FixedResolver>("merge", "merge");
};

TEST_F(ClaudeUserConfigTest, OnlyTheManagedEntriesChangeAndEverythingElseStays) {
  WriteAll(UserFile(), kClaudeCodeFile);
  std::filesystem::permissions(UserFile(), std::filesystem::perms(0600));
  const OrderedJson before = Read(UserFile());
  // The second pass starts from the file the first one wrote, so it also shows that a repeated,
  // forced write adds no duplicates. The comparison is still with the original content in before.
  for (bool force : {false, true}) {
    ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, force, DefaultTestSetup())) << force;
    ASSERT_TRUE(WriteCloudAgentsConfig(plain_, environment_, false)) << force;
    OrderedJson after = Read(UserFile());
    const OrderedJson servers = after["mcpServers"];
    // Every other member and server is kept, in its place.
    EXPECT_EQ(Keys(after), Keys(before));
    for (const char* key : {"numStartups", "userID", "projects", "autoUpdates", "ratio"}) {
      EXPECT_EQ(after[key], before[key]) << key;
    }
    // The three servers already there keep their positions, with zelvo-memory updated in place.
    // The two new ones are appended in the order of the writer calls, which makes five.
    EXPECT_EQ(Keys(servers), (std::vector<std::string>{"meu", "zelvo-memory", "antes", "zelvo-filesystem",
                                                       "zelvo-cloud-agents"}));
    EXPECT_EQ(servers["meu"], before["mcpServers"]["meu"]);
    EXPECT_EQ(servers["zelvo-memory"]["env"]["MEMORY_FILE_PATH"], vault_ + "/AI/Memory/mcp-memory.jsonl");
    EXPECT_EQ(servers["zelvo-filesystem"],
              OrderedJson::parse(R"({"type": "stdio", "command": "npx", "args": ["-y",
                "@modelcontextprotocol/server-filesystem", ")" + vault_ + R"("]})"));
    EXPECT_EQ(servers["zelvo-cloud-agents"],
              OrderedJson::parse(R"({"type": "stdio", "command": "zelvo", "args": ["mcp-cloud", "serve"]})"));
    // The mode was set to 0600 before the loop, and rewriting the file must not widen it.
    EXPECT_EQ(ModeOf(UserFile()), 0600u);
  }
  // The same entries again: the file is left exactly as it is.
  const std::string compact = utils::DumpJSON(Read(UserFile())) + "\n";
  // Comparing parsed values would miss a mere reformatting, so the exact text is written here and
  // compared after the call.
  WriteAll(UserFile(), compact);
  ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, false, DefaultTestSetup()));
  EXPECT_EQ(ReadAll(UserFile()), compact);
  EXPECT_EQ(testing::TreeOf(home_).count(".claude.json"), 1u);
  // Nothing with the temporary name may remain in the home folder after the writes.
  for (const auto& [path, content] : testing::TreeOf(home_)) EXPECT_EQ(path.find("zelvo-tmp"), std::string::npos);
}

TEST_F(ClaudeUserConfigTest, ANewFileIsTheUsersAloneAndLinksStayLinks) {
  ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, false, DefaultTestSetup()));
  EXPECT_EQ(ModeOf(UserFile()), 0600u);
  EXPECT_EQ(Keys(Read(UserFile())), (std::vector<std::string>{"mcpServers"}));
  EXPECT_TRUE(ReadAll(UserFile()).ends_with("}\n"));

  std::filesystem::remove(UserFile());
  const std::string dotfiles = root_ + "/dotfiles/claude.json";
  // This file has mode 0640 while a newly created one gets 0600, so the mode check below tells
  // keeping apart from recreating.
  WriteAll(dotfiles, R"({"numStartups": 1})");
  std::filesystem::permissions(dotfiles, std::filesystem::perms(0640));
  // A relative target is resolved from the link's own folder, so this works because home_ lies
  // directly inside root_.
  std::filesystem::create_symlink("../dotfiles/claude.json", UserFile());
  ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, false, DefaultTestSetup()));
  EXPECT_TRUE(testing::IsSymlink(UserFile()));
  EXPECT_EQ(ModeOf(dotfiles), 0640u);
  EXPECT_EQ(Read(dotfiles)["numStartups"], 1);
  // The default setup registers two servers, memory and filesystem, and they must land in the
  // link's target.
  EXPECT_EQ(Read(dotfiles)["mcpServers"].size(), 2u);
}

TEST_F(ClaudeUserConfigTest, ClaudeConfigDirMovesTheFileButNotAnExplicitClaudeHome) {
  const std::string moved = root_ + "/claude-config";
  environment_ = environment_.With("CLAUDE_CONFIG_DIR", moved);
  ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, false, DefaultTestSetup()));
  EXPECT_EQ(Read(moved + "/.claude.json")["mcpServers"].size(), 2u);
  EXPECT_FALSE(Exists(UserFile()));
  // ZELVO_CLAUDE_HOME (set by the fixture) still decides where mcp.json goes.
  EXPECT_TRUE(Exists(C("mcp.json")));
  EXPECT_FALSE(Exists(moved + "/mcp.json"));
  // The doctor finds the servers there.
  std::filesystem::remove_all(claude_);
  // With claude_ removed just above, mcp.json is gone, so both servers have to be found in the
  // moved .claude.json.
  EXPECT_TRUE(FindRegisteredServers(environment_, project_).memory);
  EXPECT_TRUE(FindRegisteredServers(environment_, project_).filesystem);
}

TEST_F(ClaudeUserConfigTest, AFileThatIsNotAnObjectIsNamedAndNothingChanges) {
  // Covers truncated JSON, valid JSON whose top level is an array, a string or a number, and an
  // mcpServers member that is an array or a string.
  for (const std::string content : {"{\"numStartups\": ", "[]", "\"texto\"", "42", R"({"mcpServers": ["x"]})",
                                    R"({"mcpServers": "x"})"}) {
    std::filesystem::remove_all(claude_);
    WriteAll(UserFile(), content);
    for (bool cloud_agents : {false, true}) {
      auto result = cloud_agents ? WriteCloudAgentsConfig(plain_, environment_, false) : WriteClaudeConfig(plain_, environment_, false,
                                                                                      DefaultTestSetup());
      ASSERT_FALSE(result.has_value()) << content;
      EXPECT_TRUE(result.error().message().starts_with(UserFile() + " não é uma configuração válida do Claude Code: "))
          << result.error().message();
      EXPECT_EQ(ReadAll(UserFile()), content);
      // WriteClaudeConfig also writes mcp.json when it succeeds, so its absence shows that the
      // refusal comes before other files are written.
      EXPECT_FALSE(Exists(C("mcp.json"))) << content;
      EXPECT_FALSE(Exists(X("config.toml"))) << content;
    }
  }
}

TEST_F(ClaudeUserConfigTest, BlankOrNullServersStartAnEmptyList) {
  for (const std::string content : {"", " \n", R"({"mcpServers": null, "x": 1})"}) {
    WriteAll(UserFile(), content);
    ASSERT_TRUE(WriteClaudeConfig(plain_, environment_, false, DefaultTestSetup())) << content;
    EXPECT_EQ(Read(UserFile())["mcpServers"].size(), 2u) << content;
  }
  // Reads the file left by the last case: replacing a null mcpServers must not drop its sibling
  // member.
  EXPECT_EQ(Read(UserFile())["x"], 1);
}

TEST_F(ClaudeUserConfigTest, TheWriteSessionBacksUpRecordsAndNeverAsks) {
  WriteAll(UserFile(), kClaudeCodeFile);
  std::filesystem::permissions(UserFile(), std::filesystem::perms(0600));
  {
    auto session = Open(true);
    ASSERT_TRUE(WriteClaudeConfig(*session, environment_, false, DefaultTestSetup()));
    EXPECT_EQ(ReadAll(UserFile()), kClaudeCodeFile);
    // A dry run still records what it would have done, although the file keeps its text.
    EXPECT_EQ(session->manifest().files.back().action, "dry-run-replace");
  }
  {
    auto session = Open(false, true);
    ASSERT_TRUE(WriteClaudeConfig(*session, environment_, false, DefaultTestSetup()));
    EXPECT_EQ(ReadAll(UserFile()), kClaudeCodeFile);  // Safe never overwrites
  }
  // The dry and the safe session left the file as it was, so the backup made by this one must
  // equal the original text.
  auto session = Open(false);
  {
    ASSERT_TRUE(WriteClaudeConfig(*session, environment_, false, DefaultTestSetup()));
  }
  // The resolver is asked about folders only: a text merge would break
  // Claude Code's JSON.
  EXPECT_TRUE(resolver_->file_questions.empty());
  // Three servers were there and zelvo-memory is replaced in place, so only zelvo-filesystem is
  // added: four.
  EXPECT_EQ(Read(UserFile())["mcpServers"].size(), 4u);
  EXPECT_EQ(Read(UserFile())["userID"], "4f1c2d");
  // The last manifest entry must belong to the user file, so a change in the order of writes shows
  // up here.
  const write::ManifestEntry& entry = session->manifest().files.back();
  EXPECT_EQ(entry.path, UserFile());
  EXPECT_EQ(entry.action, "replace");
  // The manifest stores the backup path relative to the project folder.
  const std::string backup = project_ + "/" + entry.backup;
  EXPECT_EQ(ReadAll(backup), kClaudeCodeFile);
  // The backup holds the same headers and keys as the original, so it must be just as private.
  EXPECT_EQ(ModeOf(backup), 0600u);
  EXPECT_EQ(ModeOf(UserFile()), 0600u);

  // A file the session creates is the user's alone too.
  std::filesystem::remove(UserFile());
  {
    auto scoped_session = Open(false);
    ASSERT_TRUE(WriteCloudAgentsConfig(*scoped_session, environment_, false));
  }
  EXPECT_EQ(ModeOf(UserFile()), 0600u);
  EXPECT_EQ(Keys(Read(UserFile())["mcpServers"]), (std::vector<std::string>{"zelvo-cloud-agents"}));
}

TEST_F(ClaudeUserConfigTest, CodexOnlyTouchesNoClaudeFile) {
  config::Setup setup = DefaultTestSetup();
  setup.agent = std::string("codex");
  ASSERT_TRUE(Ensure(plain_, environment_, false, setup));
  // The Codex-only setup must create neither the user file nor the Claude folder.
  EXPECT_FALSE(Exists(UserFile()));
  EXPECT_FALSE(Exists(claude_));
}

}  // namespace
}  // namespace zelvo::mcp
