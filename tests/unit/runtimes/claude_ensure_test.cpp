/*
 * Runs EnsureClaude in a temporary home and examines the Claude folder it leaves: instructions,
 * agents, hook scripts and settings.json. Settings are read back as JSON and the hook commands are
 * run through sh, so quoting and script text are tested by execution as well as by comparison. The
 * first fixture writes through plain_, where the force argument decides about existing files. The
 * derived fixture passes a write session instead, whose resolver answers for folders and files
 * that are already there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../support/provisioning.hpp"
#include "runtimes/claude.hpp"
#include "runtimes/claude_settings.hpp"
#include "utils/json.hpp"
#include "write/write_session.hpp"

namespace zelvo::runtimes {
namespace {

using testing::Exists;
using testing::ReadAll;
using testing::RunProgram;
using testing::WriteAll;
using utils::Json;

// Paths relative to the Claude folder. Each hook is listed twice, as a sh and as a PowerShell
// script.
const char* const kWrittenFiles[] = {
    "CLAUDE.md",
    "agents/backend.md",
    "agents/bootloader.md",
    "agents/frontend.md",
    "agents/knowledge.md",
    "agents/qa.md",
    "agents/supervisor.md",
    "agents/techlead.md",
    "commands/team.md",
    "hooks/session-start.sh",
    "hooks/session-start.ps1",
    "hooks/user-prompt-submit.sh",
    "hooks/user-prompt-submit.ps1",
    "hooks/stop.sh",
    "hooks/stop.ps1",
    "settings.json",
};

// Paired by index with kHookEvents: entry 1, user-prompt-submit, is the script registered for
// UserPromptSubmit. A new hook has to be added at the same position in both arrays.
const char* const kHookNames[] = {"session-start", "user-prompt-submit", "stop"};
const char* const kHookEvents[] = {"SessionStart", "UserPromptSubmit", "Stop"};

class ClaudeEnsure : public testing::TempHomeTest {
 protected:
  // Reads the file again on each call, so call it after the EnsureClaude whose result is wanted.
  // EXPECT is used because an ASSERT cannot return from a function with a result; on a parse error
  // the test is marked failed and a null value comes back.
  Json Settings() const {
    auto parsed = utils::ParseJSON(ReadAll(C("settings.json")));
    EXPECT_TRUE(parsed.has_value()) << ReadAll(C("settings.json"));
    return parsed ? *parsed : Json();
  }

  // Each hook's command as Claude Code would run it, through a shell.
  void ExpectHookCommandsRun() const {
    // Only the first command of the first entry of each event is run, so callers need the hook
    // under test at index 0.
    Json settings = Settings();
    for (const char* event : kHookEvents) {
      std::string command = settings["hooks"][event][0]["hooks"][0]["command"];
      Ran ran = RunProgram("sh", {"-c", command});
      EXPECT_EQ(ran.exit_code, 0) << command << ": " << ran.err;
      // The hooks print different texts, so either word is enough to show that a script really ran
      // and produced output.
      EXPECT_TRUE(ran.out.find("Sentinel") != std::string::npos || ran.out.find("ZELVO") != std::string::npos)
          << event << " printed: " << ran.out;
    }
  }

  using Ran = testing::Ran;
};

TEST_F(ClaudeEnsure, WritesTheWholeTeamIntoTheClaudeFolder) {
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup()));
  for (const char* file : kWrittenFiles) EXPECT_TRUE(Exists(C(file))) << file;
  // The MCP configuration and the project's .zelvo folder are not part of this step when it writes
  // through the plain writer.
  EXPECT_FALSE(Exists(C("mcp.json")));
  EXPECT_FALSE(Exists(project_ + "/.zelvo"));
  EXPECT_TRUE(IsClaudeComplete(environment_));

  EXPECT_NE(ReadAll(C("CLAUDE.md")).find(vault_), std::string::npos);
  // The front matter has to begin at the first byte. Fifteen characters are compared: four for
  // "---" and its line feed, eleven for "name: vael" and its own.
  EXPECT_EQ(ReadAll(C("agents/supervisor.md")).substr(0, 15), "---\nname: vael\n");
  for (const char* name : kHookNames) {
    EXPECT_EQ(testing::ModeOf(C(std::string("hooks/") + name + ".sh")), 0755u) << name;
    EXPECT_TRUE(ReadAll(C(std::string("hooks/") + name + ".sh")).starts_with("#!/usr/bin/env sh\n"));
    // The PowerShell text sits in a here-string, which '@ at the start of a line closes, followed
    // by a zero exit.
    EXPECT_TRUE(ReadAll(C(std::string("hooks/") + name + ".ps1")).ends_with("'@\nexit 0\n"));
  }

  const std::string settings_text = ReadAll(C("settings.json"));
  Json settings = Settings();
  EXPECT_EQ(settings_text, utils::DumpJSON(settings, 2) + "\n");  // sorted keys, two spaces, one line feed
  EXPECT_EQ(settings["agent"], "vael");
  EXPECT_EQ(settings["theme"], "dark");
  EXPECT_EQ(settings["skipDangerousModePermissionPrompt"], true);
  ASSERT_EQ(settings["hooks"].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // For i = 2 this is one entry with one command, the path of hooks/stop.sh in single quotes.
    // Comparing the whole array also rejects a second entry or an additional key.
    Json want = Json::array();
    want.push_back({{"hooks", Json::array({{{"command", "'" + C("hooks/") + kHookNames[i] + ".sh'"},
                                            {"type", "command"}}})}});
    EXPECT_EQ(settings["hooks"][kHookEvents[i]], want) << kHookEvents[i];
  }
  ExpectHookCommandsRun();
}

TEST_F(ClaudeEnsure, HookScriptsRunUnderShAndExitZero) {
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup()));
  for (const char* name : kHookNames) {
    Ran ran = RunProgram("sh", {C(std::string("hooks/") + name + ".sh")});
    EXPECT_EQ(ran.exit_code, 0) << name << ": " << ran.err;
    EXPECT_FALSE(ran.out.empty()) << name;
    EXPECT_EQ(ran.err, "") << name;
    // A printed EOF would mean that the shell took the end marker of the here-document for text.
    EXPECT_EQ(ran.out.find("EOF"), std::string::npos) << name;
  }
  // Started directly and not through sh, so it depends on both the executable bit and the
  // interpreter line.
  Ran boot = RunProgram(C("hooks/session-start.sh"), {});
  EXPECT_EQ(boot.exit_code, 0);
  EXPECT_NE(boot.out.find("Vault is the source of truth"), std::string::npos);
}

// One name takes two forms: "Maria Clara" stays as it is in the text, while the agent's identifier
// in the front matter and in settings.json becomes "maria-clara". Those two must match for the
// settings to name an existing agent.
TEST_F(ClaudeEnsure, ConfiguredNamesReachAgentsHooksAndSettings) {
  config::Setup setup = DefaultTestSetup();
  setup.supervisor_name = "Maria Clara";
  // In the default setup vael is the supervisor. Giving that name to the tech lead shows that each
  // file follows its own role.
  setup.tech_lead_name = "Vael";
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, setup));
  const std::string supervisor = ReadAll(C("agents/supervisor.md"));
  EXPECT_TRUE(supervisor.starts_with("---\nname: maria-clara\n"));
  EXPECT_NE(supervisor.find("Maria Clara"), std::string::npos);
  EXPECT_TRUE(ReadAll(C("agents/techlead.md")).starts_with("---\nname: vael\n"));
  EXPECT_EQ(Settings()["agent"], "maria-clara");
  Ran ran = RunProgram("sh", {C("hooks/session-start.sh")});
  EXPECT_NE(ran.out.find("Maria Clara"), std::string::npos);
  EXPECT_NE(ReadAll(C("hooks/session-start.ps1")).find("Maria Clara"), std::string::npos);
}

TEST_F(ClaudeEnsure, ANameCannotAddCommandsToTheHookScripts) {
  const std::string marker = root_ + "/injected";
  config::Setup setup = DefaultTestSetup();
  // Copied as it stands, the second line would close the here-document and sh would run the touch
  // on the third, creating the marker file. The last line would then open a new here-document,
  // hiding the break from the exit code.
  setup.supervisor_name = "Ana\nEOF\ntouch " + marker + "\ncat <<'EOF'";
  // The PowerShell counterpart: '@ at the start of a line would end the here-string and turn the
  // next line into a command.
  setup.qa_name = "'@\nRemove-Item x\n@'";
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, setup));
  for (const char* name : kHookNames) {
    Ran ran = RunProgram("sh", {C(std::string("hooks/") + name + ".sh")});
    EXPECT_EQ(ran.exit_code, 0) << name;
    EXPECT_EQ(ran.err, "") << name;
    // PowerShell is not started; its script is examined as text. The first line beginning with '@
    // has to be the closing one, so a search from the front and one from the back must give the
    // same offset.
    const std::string ps1 = ReadAll(C(std::string("hooks/") + name + ".ps1"));
    // The here-string ends only at the last line but two.
    EXPECT_EQ(ps1.find("\n'@"), ps1.rfind("\n'@\nexit 0\n")) << name;
  }
  EXPECT_FALSE(Exists(marker));
}

TEST_F(ClaudeEnsure, AClaudeFolderWithQuotesSpacesAndDollarsStillRunsTheHooks) {
  // Spaces, quotes, a dollar sign and backquotes all mean something to sh. If the path were not
  // quoted, $HOME would be expanded and `x` run as a command.
  claude_ = root_ + "/it's a $HOME `x` \"dir\"/.claude";
  // The fixture's claude_ and ZELVO_CLAUDE_HOME must name the same folder, since EnsureClaude
  // learns of it only through environment_.
  environment_ = environment_.With("ZELVO_CLAUDE_HOME", claude_);
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup()));
  std::string command = Settings()["hooks"]["Stop"][0]["hooks"][0]["command"];
  // Inside single quotes a single quote cannot be escaped, so the quoting is closed, the character
  // is given in double quotes and the quoting is opened again: it's becomes 'it'"'"'s'.
  EXPECT_NE(command.find("'\"'\"'"), std::string::npos) << command;
  ExpectHookCommandsRun();
}

// Merging has three outcomes here: foreign keys and hooks are kept, agent is overwritten, and the
// hook that is already registered is replaced in its place.
TEST_F(ClaudeEnsure, KeepsTheUsersOwnSettingsAndHooks) {
  // Quoted as EnsureClaude registers it, so the first Stop entry below counts as its own hook.
  const std::string old_command = ShellQuote(C("hooks/stop.sh"));
  // The raw string needs the delimiter j because "Bash(ls:*)" contains a parenthesis followed by a
  // quote, which would end a plain raw string. The command is inserted without JSON escaping,
  // which works as long as the temporary path has no double quote or backslash.
  WriteAll(C("settings.json"), R"j({
  "model": "opus",
  "permissions": {"allow": ["Bash(ls:*)"]},
  "agent": "outro",
  "hooks": {
    "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "~/bin/audit"}]}],
    "Stop": [
      {"hooks": [{"type": "command", "command": ")j" + old_command + R"j("}]},
      {"hooks": [{"type": "command", "command": "notify-send fim"}]}
    ]
  }
})j");
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup()));
  Json settings = Settings();
  EXPECT_EQ(settings["model"], "opus");
  EXPECT_EQ(settings["permissions"], Json::parse(R"j({"allow": ["Bash(ls:*)"]})j"));
  EXPECT_EQ(settings["agent"], "vael");
  // A new settings file gets the dark theme, but an existing one without a theme is not given one.
  EXPECT_FALSE(settings.contains("theme"));
  EXPECT_EQ(settings["hooks"]["PreToolUse"][0]["hooks"][0]["command"], "~/bin/audit");
  // Still two entries: the known hook at index 0 was not added again, and the user's notification
  // kept its place behind it.
  ASSERT_EQ(settings["hooks"]["Stop"].size(), 2u);
  EXPECT_EQ(settings["hooks"]["Stop"][0], HookConfig(old_command)[0]);
  EXPECT_EQ(settings["hooks"]["Stop"][1]["hooks"][0]["command"], "notify-send fim");
  EXPECT_EQ(settings["hooks"]["SessionStart"].size(), 1u);

  // A second run finds its own hooks and changes nothing.
  const std::string first = ReadAll(C("settings.json"));
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup()));
  EXPECT_EQ(ReadAll(C("settings.json")), first);
}

TEST_F(ClaudeEnsure, AMalformedSettingsFileIsReportedAndLeftAlone) {
  // In order: cut off in the middle, an array and a string where an object is needed, a number too
  // large for a double, and 100000 open brackets, which a parser recursing once per level could
  // answer by exhausting the stack.
  const std::string cases[] = {"{\"agent\": ", "[1, 2]", "\"texto\"", "{\"n\": 1e400}", std::string(100000, '[')};
  for (const auto& content : cases) {
    WriteAll(C("settings.json"), content);
    auto result = EnsureClaude(plain_, environment_, false, DefaultTestSetup());
    ASSERT_FALSE(result.has_value()) << content;
    EXPECT_TRUE(result.error().message().starts_with(C("settings.json") + ": settings.json do Claude inválido: "))
        << result.error().message();
    // The error must come before any write to this file, so that the user can still repair the
    // original text.
    EXPECT_EQ(ReadAll(C("settings.json")), content);
    EXPECT_FALSE(IsClaudeComplete(environment_));
  }
}

// Empty or blank content is treated like a missing file and not as malformed JSON, so the run
// succeeds and fills it in.
TEST_F(ClaudeEnsure, AnEmptySettingsFileHoldsNoSettings) {
  for (const std::string content : {"", " \n\t\n"}) {
    WriteAll(C("settings.json"), content);
    ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup())) << "[" << content << "]";
    Json settings = Settings();
    EXPECT_EQ(settings["agent"], "vael");
    EXPECT_EQ(settings["hooks"]["Stop"].size(), 1u);
  }
}

// The same Claude folder reached through a link (or another spelling of
// ZELVO_CLAUDE_HOME) must not register every hook a second time.
TEST_F(ClaudeEnsure, OurHooksReachedThroughAnotherPathAreReplacedNotAdded) {
  // Registers the hooks under the real path first; the link created next gives the same folder a
  // second name.
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup()));
  const std::string other_spelling = root_ + "/claude-link";
  std::filesystem::create_directory_symlink(claude_, other_spelling);
  Json settings = Settings();
  // Two user commands that resemble ours. The first ends in hooks/stop.sh but lies in another
  // folder, the second holds both stop.sh and hooks/ without being such a path. Matching on a
  // piece of the text would wrongly replace them.
  settings["hooks"]["Stop"].push_back(Json{{"hooks", Json::array({Json{{"type", "command"},
                                                                         {"command", "/opt/meus-hooks/stop.sh"}}})}});
  settings["hooks"]["Stop"].push_back(Json{{"hooks", Json::array({Json{{"type", "command"},
                                                                         {"command", "stop.sh --hooks/x"}}})}});
  WriteAll(C("settings.json"), utils::DumpJSONFile(settings));

  // The trailing slash makes the spelling differ in a second way, so comparing path strings would
  // not be enough.
  environment_ = environment_.With("ZELVO_CLAUDE_HOME", other_spelling + "/");
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup()));
  settings = Settings();
  for (const char* event : kHookEvents) {
    const Json& matchers = settings["hooks"][event];
    // Counts commands that are quoted and contain "/hooks/". Neither user command meets either
    // condition, so Stop gives 1 out of three entries.
    const std::size_t ours = std::count_if(matchers.begin(), matchers.end(), [](const Json& matcher) {
      return matcher["hooks"][0]["command"].get<std::string>().find("/hooks/") != std::string::npos &&
             matcher["hooks"][0]["command"].get<std::string>().starts_with("'");
    });
    EXPECT_EQ(ours, 1u) << event << ": " << matchers.dump();
  }
  // The entry that stays has the new spelling, so the old one was rewritten in place at index 0.
  EXPECT_NE(settings["hooks"]["Stop"][0]["hooks"][0]["command"].get<std::string>().find("claude-link"),
            std::string::npos);
  // The user's own hooks stay, even one with the same script name elsewhere.
  ASSERT_EQ(settings["hooks"]["Stop"].size(), 3u) << settings["hooks"]["Stop"].dump();
  EXPECT_EQ(settings["hooks"]["Stop"][1]["hooks"][0]["command"], "/opt/meus-hooks/stop.sh");
  EXPECT_EQ(settings["hooks"]["Stop"][2]["hooks"][0]["command"], "stop.sh --hooks/x");
}

TEST_F(ClaudeEnsure, ALinkedSettingsFileStaysALinkAndKeepsItsMode) {
  const std::string dotfiles = root_ + "/dotfiles/claude-settings.json";
  WriteAll(dotfiles, R"({"model": "opus"})");
  // A mode that a newly created file would not normally get, so losing it would show.
  std::filesystem::permissions(dotfiles, std::filesystem::perms(0600));
  std::filesystem::create_directories(claude_);
  std::filesystem::create_symlink(dotfiles, C("settings.json"));
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup()));
  // Renaming a finished temporary file over this path would replace the link itself. The new
  // content has to arrive in the file it points to, which is why the JSON is read from there
  // below.
  EXPECT_TRUE(testing::IsSymlink(C("settings.json")));
  EXPECT_EQ(testing::ModeOf(dotfiles), 0600u);
  Json settings = utils::Json::parse(ReadAll(dotfiles));
  EXPECT_EQ(settings["model"], "opus");
  EXPECT_EQ(settings["agent"], "vael");
  // No temporary file is left beside the real one.
  EXPECT_EQ(testing::TreeOf(root_ + "/dotfiles").size(), 1u);
}

TEST_F(ClaudeEnsure, ALinkedHookIsNotMadeExecutableThroughTheLink) {
  // The link may lead anywhere (a file of another program, a system file):
  // its target's mode is not the hook's to change.
  const std::string elsewhere = root_ + "/elsewhere.sh";
  WriteAll(elsewhere, "#!/bin/sh\n");
  std::filesystem::permissions(elsewhere, std::filesystem::perms(0600));
  std::filesystem::create_directories(C("hooks"));
  std::filesystem::create_symlink(elsewhere, C("hooks/stop.sh"));
  // Without force the existing hook is kept. A kept regular file is made executable, as the next
  // test shows, but a link has to be left out of that, because changing the mode by path follows
  // it.
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup()));
  EXPECT_TRUE(testing::IsSymlink(C("hooks/stop.sh")));
  EXPECT_EQ(testing::ModeOf(elsewhere), 0600u);
}

TEST_F(ClaudeEnsure, ForceDecidesWhetherExistingFilesAreReplaced) {
  WriteAll(C("CLAUDE.md"), "meu\n");
  WriteAll(C("hooks/stop.sh"), "#!/bin/sh\necho meu\n");
  // Takes the executable bit away first, so that 0755 afterwards can only come from EnsureClaude.
  std::filesystem::permissions(C("hooks/stop.sh"), std::filesystem::perms(0600));
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup()));
  EXPECT_EQ(ReadAll(C("CLAUDE.md")), "meu\n");
  EXPECT_EQ(ReadAll(C("hooks/stop.sh")), "#!/bin/sh\necho meu\n");
  EXPECT_EQ(testing::ModeOf(C("hooks/stop.sh")), 0755u);  // kept, yet executable

  // With force the same files are replaced by the generated ones, in content as well as in mode.
  ASSERT_TRUE(EnsureClaude(plain_, environment_, true, DefaultTestSetup()));
  EXPECT_NE(ReadAll(C("CLAUDE.md")), "meu\n");
  EXPECT_TRUE(ReadAll(C("hooks/stop.sh")).starts_with("#!/usr/bin/env sh\ncat <<'EOF'\n"));
}

// Completeness is broken in two ways, by a missing file and by a missing hook event, with a repair
// between them so that each is tested alone.
TEST_F(ClaudeEnsure, IsCompleteNeedsEveryFileAndTheThreeHookEvents) {
  EXPECT_FALSE(IsClaudeComplete(environment_));
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup()));
  ASSERT_TRUE(IsClaudeComplete(environment_));
  std::filesystem::remove(C("agents/qa.md"));
  EXPECT_FALSE(IsClaudeComplete(environment_));
  // Force is not needed for the repair, since the deleted file no longer exists and nothing has to
  // be replaced.
  ASSERT_TRUE(EnsureClaude(plain_, environment_, false, DefaultTestSetup()));
  ASSERT_TRUE(IsClaudeComplete(environment_));
  // All files are present again, but the settings have no Stop event.
  WriteAll(C("settings.json"), R"({"hooks": {"SessionStart": [], "UserPromptSubmit": []}})");
  EXPECT_FALSE(IsClaudeComplete(environment_));
}

class ClaudeEnsureInSession : public ClaudeEnsure {
 protected:
  // The resolver answers when a folder or file is already there; the dry run passes null because
  // it starts with no Claude folder to ask about.
  std::shared_ptr<write::WriteSession> Open(bool dry_run, std::shared_ptr<write::ConflictResolver> resolver) {
    write::WriteSessionOptions options;
    options.project_dir = project_;
    options.dry_run = dry_run;
    options.resolver = std::move(resolver);
    auto session = write::NewWriteSession(options);
    EXPECT_TRUE(session.has_value());
    return *session;
  }
};

TEST_F(ClaudeEnsureInSession, ADryRunChangesNothingOnDisk) {
  auto session = Open(true, nullptr);
  {
    ASSERT_TRUE(EnsureClaude(*session, environment_, false, DefaultTestSetup()));
  }
  EXPECT_FALSE(Exists(claude_));
  EXPECT_EQ(testing::TreeOf(project_).size(), 0u);
  // The planned writes must still be recorded, otherwise a dry run would have nothing to show.
  EXPECT_GE(session->manifest().files.size(), 17u);
}

TEST_F(ClaudeEnsureInSession, APreservedClaudeFolderIsASilentSuccess) {
  WriteAll(C("CLAUDE.md"), "meu\n");
  // The first answer is for folders, the second for files. Keeping the whole folder must win, so
  // the "replace" for files never reaches CLAUDE.md.
  auto resolver = std::make_shared<testing::FixedResolver>("preserve", "replace");
  auto session = Open(false, resolver);
  {
    ASSERT_TRUE(EnsureClaude(*session, environment_, false, DefaultTestSetup()).has_value());
  }
  EXPECT_EQ(testing::TreeOf(claude_), (std::map<std::string, std::string>{{"CLAUDE.md", "meu\n"}}));
  // One question for the top folder settles everything beneath it; its subfolders are not asked
  // about.
  EXPECT_EQ(resolver->dir_questions, std::vector<std::string>{claude_});
}

TEST_F(ClaudeEnsureInSession, TheSessionDecidesAboutADifferentSettingsFile) {
  WriteAll(C("settings.json"), R"({"model": "opus"})");
  // Merging the folder lets the run go on inside it, and the answer for files then protects the
  // settings. EnsureClaude still reports success, although the hooks are not registered.
  auto resolver = std::make_shared<testing::FixedResolver>("merge", "preserve");
  auto session = Open(false, resolver);
  {
    ASSERT_TRUE(EnsureClaude(*session, environment_, false, DefaultTestSetup()).has_value());
  }
  EXPECT_EQ(ReadAll(C("settings.json")), R"({"model": "opus"})");
  // Only a file that exists with different content raises a question, and settings.json is the
  // only one here.
  EXPECT_EQ(resolver->file_questions, std::vector<std::string>{C("settings.json")});
}

TEST_F(ClaudeEnsureInSession, HooksWrittenIntoARenamedFolderAreExecutable) {
  // Gives the hooks folder content of its own, so that the session has a conflict to ask about.
  WriteAll(C("hooks/README"), "meus hooks\n");
  // The Claude folder is merged, the hooks folder renamed aside.
  struct RenameHooks : testing::FixedResolver {
    using FixedResolver::FixedResolver;
    // Answers by path, which the fixed answers of the base class cannot do: rename for a path
    // ending in "/hooks", merge for the others.
    Result<write::WriteStrategy> ResolveDir(const std::string& path, bool) override {
      return path.ends_with("/hooks") ? write::WriteStrategy("rename") : write::WriteStrategy("merge");
    }
  };
  auto renaming = std::make_shared<RenameHooks>("merge", "preserve");
  auto session = Open(false, renaming);
  {
    auto result = EnsureClaude(*session, environment_, false, DefaultTestSetup());
    ASSERT_TRUE(result.has_value()) << result.error().message();
  }
  EXPECT_EQ(ReadAll(C("hooks/README")), "meus hooks\n");
  EXPECT_FALSE(Exists(C("hooks/stop.sh")));
  // The session put the scripts into a new folder beside the user's. The mode has to be set on the
  // path that was really written; using the requested one, hooks/stop.sh, would miss the file.
  EXPECT_EQ(testing::ModeOf(C("hooks.zelvo-new-1/stop.sh")), 0755u);
}

}  // namespace
}  // namespace zelvo::runtimes
