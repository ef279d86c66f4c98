// Write session behaviour across several calls: creation, repeated writes,
// renamed copies, merges, the safe defaults without a resolver, dry runs,
// backups (and their failures), the manifest file and the summary.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/digest.hpp"
#include "utils/json.hpp"
#include "write/write_session.hpp"
#include "write/writer.hpp"
#include "write_session_support.hpp"

namespace zelvo::write::write_testing {
namespace {

// Drives one session through several calls and checks what carries over between them: redirected
// folders, backup names, the order of manifest entries and the finished manifest file. The tests
// typically prepare the disk, open a session through the fixture, make their calls and then
// compare manifest, file contents or a snapshot of the tree. Finish has to run before a test reads
// the manifest file, while the manifest in memory can be read after each call. Tests about
// construction itself bypass the fixture's helper, because it fills in the very values they leave
// blank. A second fixture repeats one scenario for the operations that need a backup.
class WriteSessionTest : public TempWorkspace {
 protected:
  // Fills in the temporary project and the fixed time when the caller leaves them at their
  // defaults. A test that cares about an empty project or a zero start time must call
  // NewWriteSession directly.
  std::shared_ptr<WriteSession> Open(WriteSessionOptions options) {
    if (options.project_dir.empty()) options.project_dir = project_;
    if (options.now == TimePoint{}) options.now = FixedNow();
    auto session = NewWriteSession(std::move(options));
    // gtest evaluates the streamed text only when the check fails, so the error is not asked for
    // on a session that opened.
    EXPECT_TRUE(session) << session.error().message();
    return session ? *session : nullptr;
  }

  // Pairs the action with the recorded path, not with the target. A sidestepped folder thus reads
  // "create-renamed-directory hooks", and the new name has to be checked separately.
  static std::vector<std::string> Actions(const WriteSession& session) {
    std::vector<std::string> actions;
    for (const auto& entry : session.manifest().files) actions.push_back(entry.action + " " + entry.path);
    return actions;
  }

  // Relative to the project, in the form the manifest uses. Wrap it in P() to reach the files on
  // disk.
  std::string BackupDir() const { return ".zelvo/backups/" + FixedStamp(); }
};

// Text made up of spaces, tabs or line breaks counts as empty and gives the same error as an empty
// path.
TEST_F(WriteSessionTest, NewSessionNeedsAProjectFolder) {
  for (const std::string blank : {"", "   ", "\t\n"}) {
    auto session = NewWriteSession({.project_dir = blank});
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().message(), "projectDir é obrigatório");
  }
}

TEST_F(WriteSessionTest, NewSessionStoresAbsoluteProjectAndHeader) {
  const auto cwd = std::filesystem::current_path();
  // The working directory belongs to the whole process. It is put back before the first assertion,
  // because a failing ASSERT leaves the test at once and later tests would then run in a folder
  // that has been deleted.
  std::filesystem::current_path(root_);
  auto session = NewWriteSession({.project_dir = "./project/../project/", .dry_run = true, .now = FixedNow()});
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(session) << session.error().message();
  // The relative path was resolved while the session was created: "./project/../project/" became
  // the plain absolute folder, without dots or a trailing slash, and no longer depends on the
  // working directory.
  EXPECT_EQ((*session)->options().project_dir, project_);
  const Manifest& manifest = (*session)->manifest();
  EXPECT_EQ(manifest.version, "1");
  EXPECT_EQ(manifest.generated_at, FormatRFC3339(FixedNow()));
  EXPECT_TRUE(manifest.dry_run);
  EXPECT_TRUE(manifest.files.empty());
}

// The exact time is unknown, so it is enclosed between a reading taken before construction and one
// taken after it.
TEST_F(WriteSessionTest, ZeroStartMeansNow) {
  const auto before = Clock::now();
  auto session = NewWriteSession({.project_dir = project_});
  ASSERT_TRUE(session);
  EXPECT_GE((*session)->started_at(), before);
  EXPECT_LE((*session)->started_at(), Clock::now());
}

// The comparison of contents comes before force. The second write passes both the session's and
// the per-call force, yet it is recorded as unchanged with strategy preserve and leaves no backup
// behind.
TEST_F(WriteSessionTest, IdenticalContentTwiceIsCreatedThenUnchangedEvenWithForce) {
  auto session = Open({.force = true});
  ASSERT_TRUE(session->WriteFile(P("a/b.txt"), "texto", true));
  ASSERT_TRUE(session->WriteFile(P("a/b.txt"), "texto", true));
  EXPECT_EQ(Actions(*session), (std::vector<std::string>{"create-file a/b.txt", "unchanged a/b.txt"}));
  EXPECT_EQ(session->manifest().files[1].strategy, "preserve");
  EXPECT_FALSE(Exists(P(".zelvo/backups")));
}

TEST_F(WriteSessionTest, RenamedCopyTakesTheNextFreeCounter) {
  WriteAll(P("README.md"), "meu readme\n");
  WriteAll(P("README.zelvo-new-1.md"), "cópia anterior\n");
  auto resolver = std::make_shared<ScriptedResolver>();
  resolver->file_answers.emplace_back(StrategyRename);
  auto session = Open({.resolver = resolver});
  ASSERT_TRUE(session->WriteFile(P("README.md"), "novo readme\n", false));
  EXPECT_EQ(session->manifest().files[0].target, "README.zelvo-new-2.md");
  EXPECT_EQ(ReadAll(P("README.zelvo-new-2.md")), "novo readme\n");
  EXPECT_EQ(ReadAll(P("README.zelvo-new-1.md")), "cópia anterior\n");
  EXPECT_EQ(ReadAll(P("README.md")), "meu readme\n");
}

// "B" is already a line of the file, so the merged text equals the old one. The entry is
// nevertheless a merge and not unchanged: it has the checksum of the full text and a backup with
// the same content.
TEST_F(WriteSessionTest, MergingContainedTextKeepsItButStillBacksUp) {
  WriteAll(P("notes.md"), "A\nB\nC\n");
  auto resolver = std::make_shared<ScriptedResolver>();
  resolver->file_answers.emplace_back(StrategyMerge);
  auto session = Open({.resolver = resolver});
  ASSERT_TRUE(session->WriteFile(P("notes.md"), "B\n", false));
  const ManifestEntry& entry = session->manifest().files.at(0);
  EXPECT_EQ(entry.action, "merge");
  EXPECT_EQ(entry.checksum, SHA256Hex("A\nB\nC\n"));
  EXPECT_EQ(entry.backup, BackupDir() + "/notes.md");
  EXPECT_EQ(ReadAll(P("notes.md")), "A\nB\nC\n");
  EXPECT_EQ(ReadAll(P(entry.backup)), "A\nB\nC\n");
}

// The setup covers four collisions: a differing file, an existing folder, a folder where a file is
// wanted (team.md) and a file where a folder is wanted (hooks). The first three stay in place, and
// the last one leads to a renamed folder beside the file.
TEST_F(WriteSessionTest, WithoutResolverEverythingExistingIsKeptAndFilesAreSidestepped) {
  WriteAll(P("config.json"), "{}\n");
  MakeDirWithChild(P("agents"));
  MakeDirWithChild(P("team.md"));
  WriteAll(P("hooks"), "sou um arquivo\n");
  auto session = Open({});

  ASSERT_TRUE(session->WriteFile(P("config.json"), "{\"a\":1}\n", false));
  ASSERT_TRUE(session->EnsureDir(P("agents"), false));
  ASSERT_TRUE(session->WriteFile(P("team.md"), "# time\n", false));
  ASSERT_TRUE(session->EnsureDir(P("hooks"), false));
  // This must follow the EnsureDir call for hooks, which made the session remember
  // hooks.zelvo-new-1 as the place for that folder. The write is redirected there instead of
  // running into the file named hooks.
  ASSERT_TRUE(session->WriteFile(P("hooks/boot.sh"), "echo oi\n", false));
  ASSERT_TRUE(session->EnsureDir(P("hooks/lib"), false));
  // Asking for the folder again goes to the renamed one, which now exists, so it is merged. No
  // second copy with a higher counter appears.
  ASSERT_TRUE(session->EnsureDir(P("hooks"), false));

  EXPECT_EQ(Actions(*session), (std::vector<std::string>{
                                   "preserve-existing config.json",
                                   "merge-directory agents",
                                   "file-directory-conflict-preserved team.md",
                                   "create-renamed-directory hooks",
                                   "create-file hooks.zelvo-new-1/boot.sh",
                                   "create-directory hooks.zelvo-new-1/lib",
                                   "merge-directory hooks.zelvo-new-1",
                               }));
  EXPECT_EQ(session->manifest().files[3].target, "hooks.zelvo-new-1");
  EXPECT_EQ(ReadAll(P("config.json")), "{}\n");
  EXPECT_TRUE(IsDirectory(P("team.md")));
  EXPECT_EQ(ReadAll(P("hooks")), "sou um arquivo\n");
  EXPECT_EQ(ReadAll(P("hooks.zelvo-new-1/boot.sh")), "echo oi\n");
  EXPECT_TRUE(IsDirectory(P("hooks.zelvo-new-1/lib")));
}

TEST_F(WriteSessionTest, RenamedFolderReceivesLaterWritesGivenInAnyForm) {
  MakeDirWithChild(P("prompts"));
  auto resolver = std::make_shared<ScriptedResolver>();
  resolver->dir_answers.emplace_back(StrategyRename);
  auto session = Open({.resolver = resolver});
  ASSERT_TRUE(session->EnsureDir(P("prompts"), false));
  // Redirection works on the normalised path: "./prompts//x/../a.md" reduces to "prompts/a.md",
  // which lies below the renamed folder and lands in prompts.zelvo-new-1. Comparing the raw text
  // would not find the match.
  ASSERT_TRUE(session->WriteFile(project_ + "/./prompts//x/../a.md", "a\n", false));
  EXPECT_EQ(Actions(*session),
            (std::vector<std::string>{"create-renamed-directory prompts", "create-file prompts.zelvo-new-1/a.md"}));
  EXPECT_EQ(ReadAll(P("prompts.zelvo-new-1/a.md")), "a\n");
  EXPECT_FALSE(Exists(P("prompts/a.md")));
}

TEST_F(WriteSessionTest, OneAliasIsAppliedOnceTheLatestMatchingWinning) {
  // Creating a/x also creates its parent, so the later requests for "a" meet an existing folder
  // and the resolver is asked about it too.
  MakeDirWithChild(P("a/x"));
  auto resolver = std::make_shared<ScriptedResolver>();
  // One answer for each of the three EnsureDir calls. The two writes that follow create new files
  // and need none.
  for (int i = 0; i < 3; ++i) resolver->dir_answers.emplace_back(StrategyRename);
  auto session = Open({.resolver = resolver});
  ASSERT_TRUE(session->EnsureDir(P("a/x"), false));  // a/x -> a/x.zelvo-new-1
  ASSERT_TRUE(session->EnsureDir(P("a"), false));    // a -> a.zelvo-new-1
  ASSERT_TRUE(session->EnsureDir(P("a"), false));    // lands on a.zelvo-new-1, renamed in turn
  // The newest redirection starts at a.zelvo-new-1 and does not match a/x/f.md. The one for "a" is
  // the latest that does, giving a.zelvo-new-1/x/f.md. The older one for a/x loses although it is
  // more specific, and the result is not redirected again to a.zelvo-new-1.zelvo-new-1.
  ASSERT_TRUE(session->WriteFile(P("a/x/f.md"), "f\n", false));
  ASSERT_TRUE(session->WriteFile(P("a/g.md"), "g\n", false));
  EXPECT_EQ(Actions(*session), (std::vector<std::string>{
                                   "create-renamed-directory a/x",
                                   "create-renamed-directory a",
                                   "create-renamed-directory a.zelvo-new-1",
                                   "create-file a.zelvo-new-1/x/f.md",
                                   "create-file a.zelvo-new-1/g.md",
                               }));
  EXPECT_EQ(session->manifest().files[2].target, "a.zelvo-new-1.zelvo-new-1");
  EXPECT_EQ(ReadAll(P("a.zelvo-new-1/x/f.md")), "f\n");
  EXPECT_TRUE(IsDirectory(P("a.zelvo-new-1.zelvo-new-1")));
}

// Session force settles the two existing files without a question, but the existing folder still
// goes to the resolver, hence the single rename answer.
TEST_F(WriteSessionTest, DryRunTouchesNothingButSummarisesEveryDecision) {
  WriteAll(P("config.json"), "{}\n");
  MakeDirWithChild(P("agents"));
  WriteAll(V("AI/START.md"), "início\n");
  auto resolver = std::make_shared<ScriptedResolver>();
  resolver->dir_answers.emplace_back(StrategyRename);
  auto session = Open({.force = true, .dry_run = true, .resolver = resolver});
  const auto before = TreeOf(root_);

  ASSERT_TRUE(session->EnsureDir(P("novo"), false));
  ASSERT_TRUE(session->WriteFile(P("novo/a.md"), "a\n", false));
  ASSERT_TRUE(session->WriteFile(P("config.json"), "{\"x\":1}\n", false));
  ASSERT_TRUE(session->EnsureDir(P("agents"), false));
  // In a dry run this later write is still listed as agents/dev.md, although the folder's entry
  // names agents.zelvo-new-1. A real run records the redirected path, as the tests above show.
  ASSERT_TRUE(session->WriteFile(P("agents/dev.md"), "dev\n", false));
  ASSERT_TRUE(session->WriteFile(V("AI/START.md"), "outro\n", false));
  // Finish succeeds in a dry run without writing the manifest; the check below that .zelvo does
  // not exist depends on that.
  ASSERT_TRUE(session->Finish());

  EXPECT_EQ(TreeOf(root_), before);
  EXPECT_FALSE(Exists(P(".zelvo")));
  std::ostringstream summary;
  session->PrintSummary(&summary);
  // The lines follow the order of the calls, with the strategy in brackets. Project paths are
  // shortened, while the vault file keeps its absolute path. The heading differs from that of a
  // real run.
  EXPECT_EQ(summary.str(),
            "\nResumo dry-run:\n"
            "- dry-run-create-directory novo (append)\n"
            "- dry-run-create-file novo/a.md (append)\n"
            "- dry-run-replace config.json (replace)\n"
            "- dry-run-create-renamed-directory agents (rename)\n"
            "- dry-run-create-file agents/dev.md (append)\n"
            "- dry-run-replace " + V("AI/START.md") + " (replace)\n");
  EXPECT_EQ(session->manifest().files[3].target, "agents.zelvo-new-1");
}

TEST_F(WriteSessionTest, SummaryOfARealRunAndWithoutWriter) {
  auto session = Open({});
  ASSERT_TRUE(session->EnsureDir(P("docs"), false));
  // A null stream is accepted and prints nothing, so a caller without an output need not check
  // first.
  session->PrintSummary(nullptr);
  std::ostringstream summary;
  session->PrintSummary(&summary);
  EXPECT_EQ(summary.str(), "\nResumo de escrita:\n- create-directory docs (append)\n");
}

// The backup lies inside the project even though the file does not. Its absolute path is rebuilt
// below "external", which keeps it apart from backups of project files with the same relative
// name.
TEST_F(WriteSessionTest, FileOutsideTheProjectIsBackedUpUnderExternal) {
  WriteAll(V("AI/START.md"), "início\n");
  auto session = Open({.force = true});
  ASSERT_TRUE(session->WriteFile(V("AI/START.md"), "novo início\n", false));
  ASSERT_TRUE(session->Finish());

  const std::string backup = BackupDir() + "/external" + V("AI/START.md");
  const ManifestEntry& entry = session->manifest().files.at(0);
  EXPECT_EQ(entry.path, V("AI/START.md"));
  EXPECT_EQ(entry.target, V("AI/START.md"));
  EXPECT_EQ(entry.backup, backup);
  EXPECT_EQ(ReadAll(P(backup)), "início\n");
  EXPECT_EQ(ReadAll(V("AI/START.md")), "novo início\n");

  // Reads the written file back to show that it carries the same absolute path and backup location
  // as the entry in memory.
  auto manifest = ParseJSON(ReadAll(P(".zelvo/manifest.json")));
  ASSERT_TRUE(manifest);
  EXPECT_EQ((*manifest)["files"][0]["path"], V("AI/START.md"));
  EXPECT_EQ((*manifest)["files"][0]["backup"], backup);
}

TEST_F(WriteSessionTest, FilesInTheProjectAreBackedUpByTheirRelativePath) {
  WriteAll(P(".zelvo/config.json"), "{}\n");
  auto session = Open({});
  // The session itself has no force here; the last argument alone allows the replacement. The
  // backup repeats the relative path, so .zelvo/config.json ends up in a second .zelvo folder
  // inside the backup folder.
  ASSERT_TRUE(session->WriteFile(P(".zelvo/config.json"), "{\"a\":1}\n", true));
  EXPECT_EQ(session->manifest().files.at(0).backup, BackupDir() + "/.zelvo/config.json");
  EXPECT_EQ(ReadAll(P(BackupDir() + "/.zelvo/config.json")), "{}\n");
}

// Both replacements share one backup folder, because its name comes from the session's start time.
// The second backup finds settings.json taken and becomes settings.zelvo-new-1.json, so the
// original text survives beside the intermediate one.
TEST_F(WriteSessionTest, APathReplacedTwiceKeepsItsOriginalBackup) {
  WriteAll(P("settings.json"), "original\n");
  auto session = Open({.force = true});
  ASSERT_TRUE(session->WriteFile(P("settings.json"), "primeira\n", false));
  ASSERT_TRUE(session->WriteFile(P("settings.json"), "segunda\n", false));
  const auto& files = session->manifest().files;
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].backup, BackupDir() + "/settings.json");
  EXPECT_EQ(files[1].backup, BackupDir() + "/settings.zelvo-new-1.json");
  EXPECT_EQ(ReadAll(P(files[0].backup)), "original\n");
  EXPECT_EQ(ReadAll(P(files[1].backup)), "primeira\n");
  EXPECT_EQ(ReadAll(P("settings.json")), "segunda\n");
}

TEST_F(WriteSessionTest, FolderBackupKeepsNestedFilesAndLinks) {
  MakeDirWithChild(P("skills"));
  WriteAll(P("skills/deep/er.md"), "fundo\n");
  // The link target is relative to the folder holding the link. Since deep/er.md is copied along
  // with it, the link also works inside the backup.
  std::filesystem::create_symlink("deep/er.md", P("skills/link.md"));
  auto session = Open({.force = true});
  ASSERT_TRUE(session->WriteFile(P("skills"), "agora um arquivo\n", false));
  const std::string backup = P(BackupDir() + "/skills");
  // Links must be copied as links: a copy that followed them would show "fundo" under link.md
  // instead of the arrow entry.
  EXPECT_EQ(TreeOf(backup), (std::map<std::string, std::string>{
                                {"deep", "<dir>"},
                                {"deep/er.md", "fundo\n"},
                                {"dentro.txt", "conteúdo da pasta\n"},
                                {"link.md", "-> deep/er.md"},
                            }));
  EXPECT_EQ(ReadAll(P("skills")), "agora um arquivo\n");
}

// The cases below fill these fields by position. Swapping the two booleans would still compile but
// change which situation is tested.
struct BackupFailureCase {
  std::string name;
  bool folder_at_path;
  bool ensure_dir;
  std::string resolver_answer;  // empty: the session's Force decides
};

void PrintTo(const BackupFailureCase& c, std::ostream* out) { *out << c.name; }

class WriteSessionBackupFailureTest : public WriteSessionTest,
                                      public ::testing::WithParamInterface<BackupFailureCase> {};

// A backup that cannot be made must stop the operation early: the target keeps its content and no
// entry claims a change. Merge and append are included because they rewrite the existing file as
// well.
TEST_P(WriteSessionBackupFailureTest, FailsBeforeChangingAnything) {
  const BackupFailureCase& c = GetParam();
  // A plain file occupies the name of the backups folder, so no folder can be created below it.
  // This makes the backup fail without relying on permissions, which would not stop a test run as
  // root.
  WriteAll(P(".zelvo/backups"), "não sou uma pasta\n");
  if (c.folder_at_path) {
    MakeDirWithChild(P("alvo"));
  } else {
    WriteAll(P("alvo"), "antigo\n");
  }
  auto resolver = std::make_shared<ScriptedResolver>();
  if (!c.resolver_answer.empty()) resolver->file_answers.emplace_back(WriteStrategy(c.resolver_answer));
  // Force is on exactly when no answer is scripted, so each case has one reason to change the
  // target. In the forced cases the attached resolver also proves that no question is asked.
  auto session = Open({.force = c.resolver_answer.empty(), .resolver = resolver});
  const auto before = TreeOf(root_);

  auto result = c.ensure_dir ? session->EnsureDir(P("alvo"), false)
                              : WithoutLandedPath(session->WriteFile(P("alvo"), "novo\n", false));

  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message().find("backup de"), std::string::npos) << result.error().message();
  EXPECT_EQ(TreeOf(root_), before);
  EXPECT_TRUE(session->manifest().files.empty());
}

// The two booleans say whether a folder stands at the path and whether a folder is wanted. {true,
// false} therefore replaces a folder by a file, and {false, true} does the opposite.
INSTANTIATE_TEST_SUITE_P(Situations, WriteSessionBackupFailureTest,
                         ::testing::Values(BackupFailureCase{"replace_file", false, false, ""},
                                           BackupFailureCase{"merge_file", false, false, "merge"},
                                           BackupFailureCase{"append_file", false, false, "append"},
                                           BackupFailureCase{"replace_folder_with_file", true, false, ""},
                                           BackupFailureCase{"replace_file_with_folder", false, true, ""}),
                         [](const auto& info) { return info.param.name; });

// Backups are stored under .zelvo/backups, so removing .zelvo or the project folder would take the
// fresh backup with it. Both are refused despite force, with nothing changed on disk and no entry
// recorded.
TEST_F(WriteSessionTest, AFolderHoldingTheBackupsIsNeverReplacedByAFile) {
  WriteAll(P(".zelvo/config.json"), "{}\n");
  auto session = Open({.force = true});
  for (const std::string& path : {P(".zelvo"), project_}) {
    const auto before = TreeOf(root_);
    auto result = session->WriteFile(path, "arquivo\n", false);
    ASSERT_FALSE(result) << path;
    EXPECT_NE(result.error().message().find("contém os backups"), std::string::npos) << result.error().message();
    EXPECT_EQ(TreeOf(root_), before);
  }
  EXPECT_TRUE(session->manifest().files.empty());
}

// Common Linux file systems allow 255 bytes for a name. With 240 used, a temporary name made by
// adding more than 15 bytes to it would be too long.
TEST_F(WriteSessionTest, ANameNearTheLimitReplacesItsFolderAfterTheBackup) {
  // The temporary file written beside it first has a short name of its own,
  // so a valid name is never refused for the length of its temporary file.
  const std::string name(240, 'x');
  MakeDirWithChild(P(name));
  auto session = Open({.force = true});
  auto result = session->WriteFile(P(name), "arquivo\n", false);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(ReadAll(P(name)), "arquivo\n");
  EXPECT_EQ(ReadAll(P(BackupDir() + "/" + name + "/dentro.txt")), "conteúdo da pasta\n");
}

TEST_F(WriteSessionTest, ResolverErrorsEndTheOperationUntouched) {
  WriteAll(P("a.md"), "antigo\n");
  WriteAll(V("AI/Context/c.md"), "contexto\n");
  MakeDirWithChild(P("pasta"));
  WriteAll(P("arquivo"), "antigo\n");
  auto resolver = std::make_shared<ScriptedResolver>();
  resolver->file_answers.emplace_back(Fail("entrada interrompida"));
  // This answer belongs to the vault file. Because that path is protected, replace leads to a
  // second question, and it is this confirmation that fails.
  resolver->file_answers.emplace_back(StrategyReplace);
  resolver->confirm_answers.emplace_back(Fail("sem terminal"));
  resolver->dir_answers.emplace_back(Fail("cancelado"));
  resolver->dir_answers.emplace_back(Fail("cancelado de novo"));
  auto session = Open({.resolver = resolver});
  const auto before = TreeOf(root_);

  // The four results are collected before any is checked, so the tree comparison and the list of
  // questions cover all the calls together.
  auto file = session->WriteFile(P("a.md"), "novo\n", false);
  auto confirm = session->WriteFile(V("AI/Context/c.md"), "novo\n", false);
  auto folder = session->EnsureDir(P("pasta"), false);
  auto file_for_folder = session->EnsureDir(P("arquivo"), false);

  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message(), "entrada interrompida");
  ASSERT_FALSE(confirm);
  EXPECT_EQ(confirm.error().message(), "sem terminal");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(), "cancelado");
  ASSERT_FALSE(file_for_folder);
  EXPECT_EQ(file_for_folder.error().message(), "cancelado de novo");
  EXPECT_EQ(TreeOf(root_), before);
  EXPECT_TRUE(session->manifest().files.empty());
  // Proves the order as well as the number of questions: the strategy is asked before the
  // confirmation. The resolver receives full paths and is told when a path is protected.
  EXPECT_EQ(resolver->questions, (std::vector<std::string>{
                                     "file " + P("a.md"),
                                     "file " + V("AI/Context/c.md") + " protected",
                                     "confirm " + V("AI/Context/c.md"),
                                     "dir " + P("pasta"),
                                     "dir " + P("arquivo"),
                                 }));
}

// Compares the whole text, so key order, indentation and the final line break are part of the
// expected form. Keys without a value are left out: the folder has no checksum, and only the
// replaced file has a backup.
TEST_F(WriteSessionTest, ManifestFileForm) {
  WriteAll(P("CLAUDE.md"), "antigo\n");
  auto session = Open({.force = true});
  ASSERT_TRUE(session->EnsureDir(P("agents"), false));
  ASSERT_TRUE(session->WriteFile(P("agents/dev.md"), "dev\n", false));
  ASSERT_TRUE(session->WriteFile(P("CLAUDE.md"), "novo\n", false));
  ASSERT_TRUE(session->Finish());

  const std::string expected =
      "{\n"
      "  \"version\": \"1\",\n"
      "  \"generated_at\": \"" + FormatRFC3339(FixedNow()) + "\",\n"
      "  \"dry_run\": false,\n"
      "  \"files\": [\n"
      "    {\n"
      "      \"path\": \"agents\",\n"
      "      \"strategy\": \"append\",\n"
      "      \"action\": \"create-directory\",\n"
      "      \"target\": \"agents\"\n"
      "    },\n"
      "    {\n"
      "      \"path\": \"agents/dev.md\",\n"
      "      \"checksum\": \"" + SHA256Hex("dev\n") + "\",\n"
      "      \"strategy\": \"append\",\n"
      "      \"action\": \"create-file\",\n"
      "      \"target\": \"agents/dev.md\"\n"
      "    },\n"
      "    {\n"
      "      \"path\": \"CLAUDE.md\",\n"
      "      \"checksum\": \"" + SHA256Hex("novo\n") + "\",\n"
      "      \"strategy\": \"replace\",\n"
      "      \"action\": \"replace\",\n"
      "      \"backup\": \"" + BackupDir() + "/CLAUDE.md\",\n"
      "      \"target\": \"CLAUDE.md\"\n"
      "    }\n"
      "  ]\n"
      "}\n";
  EXPECT_EQ(ReadAll(P(".zelvo/manifest.json")), expected);
  struct stat info {};
  ASSERT_EQ(::stat(P(".zelvo/manifest.json").c_str(), &info), 0);
  // The mask removes the file type bits and leaves the permissions: writable by the owner,
  // readable by everyone else.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(WriteSessionTest, FinishReplacesAnEarlierManifestAndWritesAnEmptyList) {
  // The old text is longer than nothing by design of the check: any bytes of it left behind after
  // the new manifest would make the exact comparison below fail.
  WriteAll(P(".zelvo/manifest.json"), "{\"velho\": true, \"muito\": \"maior do que o novo manifesto\"}\n");
  auto session = Open({});
  ASSERT_TRUE(session->Finish());
  const std::string expected = "{\n  \"version\": \"1\",\n  \"generated_at\": \"" + FormatRFC3339(FixedNow()) +
                               "\",\n  \"dry_run\": false,\n  \"files\": []\n}\n";
  EXPECT_EQ(ReadAll(P(".zelvo/manifest.json")), expected);
  EXPECT_EQ(TreeOf(P(".zelvo")).size(), 1u) << "no temporary file is left beside the manifest";
}

TEST_F(WriteSessionTest, DisplayForm) {
  auto session = Open({});
  const auto cwd = std::filesystem::current_path();
  // A relative path is resolved against the working directory, so the process is moved into the
  // project for this one call and moved back before the checks.
  std::filesystem::current_path(project_);
  const std::string relative_to_cwd = session->DisplayPath("sub/x.md");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(relative_to_cwd, "sub/x.md");
  EXPECT_EQ(session->DisplayPath(""), "");
  EXPECT_EQ(session->DisplayPath("  "), "");
  // The project folder itself has no relative name to show and becomes a dot, with or without a
  // trailing slash. Blank input, in contrast, gives empty text.
  EXPECT_EQ(session->DisplayPath(project_), ".");
  EXPECT_EQ(session->DisplayPath(project_ + "/"), ".");
  EXPECT_EQ(session->DisplayPath(P(".zelvo/config.json")), ".zelvo/config.json");
  EXPECT_EQ(session->DisplayPath(P("a/../b")), "b");
  EXPECT_EQ(session->DisplayPath(root_), root_);
  // "project-other" begins with the same letters as the project folder but is a different one.
  // Comparing plain text prefixes would wrongly shorten this path; whole path components have to
  // match.
  EXPECT_EQ(session->DisplayPath(root_ + "/project-other/x"), root_ + "/project-other/x");
  EXPECT_EQ(session->DisplayPath(V("AI/START.md")), V("AI/START.md"));
}

}  // namespace
}  // namespace zelvo::write::write_testing
