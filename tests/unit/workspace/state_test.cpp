// The state file, Bind and bootstrap records of a workspace folder.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "../support/files.hpp"
#include "../support/scoped_env.hpp"
#include "utils/json.hpp"
#include "workspace/bind.hpp"
#include "workspace/bootstrap_record.hpp"
#include "workspace/conflict_copy.hpp"
#include "workspace/files_manifest.hpp"
#include "workspace/safe_name.hpp"
#include "workspace/workspace_state.hpp"

namespace zelvo::workspace {
namespace {

using testing::ReadAll;
using testing::TempFolder;
using testing::WriteAll;

// The time a record takes when it has none of its own: 2026-03-01 12:00 UTC.
const utils::TimePoint kNow = utils::Clock::from_time_t(1772366400);

// Text that does not parse becomes a JSON null instead of an error, so callers go straight to the
// fields they want to compare.
utils::Json ReadJSON(const std::string& path) { return utils::ParseJSON(ReadAll(path)).value_or(nullptr); }

// Each test runs against its own temporary folder, which starts without a .zelvo folder. Tests
// that need earlier state write the JSON by hand, so they check how Bind treats stored text and
// not just its own output.
class WorkspaceStateTest : public ::testing::Test {
 protected:
  TempFolder dir{"zelvo-workspace"};
  // Built from dir, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string state_path = dir / ".zelvo/workspace.json";
};

TEST_F(WorkspaceStateTest, BindCreatesTheStateFileWithItsKeysInOrder) {
  // The blanks around both arguments must be gone from the stored values, while the one inside
  // "Time Núcleo" stays.
  ASSERT_TRUE(Bind(dir.path(), "  ws_1 ", "  Time Núcleo "));
  // Compared byte by byte, because parsing would hide the key order, the two-space indent, the
  // final line break and the accented letter being written as it is and not as an escape. A first
  // binding starts at revision 0, not dirty, with an empty sync time.
  EXPECT_EQ(ReadAll(state_path),
            "{\n  \"workspaceId\": \"ws_1\",\n  \"workspaceName\": \"Time Núcleo\",\n  \"lastSyncAt\": \"\",\n"
            "  \"lastKnownRevision\": 0,\n  \"dirty\": false\n}\n");
  struct stat info {};
  ASSERT_EQ(::stat(state_path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries. The file is readable by everyone
  // and writable by its owner.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat((dir / ".zelvo").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST_F(WorkspaceStateTest, BindWithABlankNameKeepsTheStoredNameOrUsesTheIdentifier) {
  // No name is stored yet, so a blank one falls back to the identifier. After "Produto" is stored,
  // the same kind of blank name leaves it alone.
  ASSERT_TRUE(Bind(dir.path(), "ws_1", " "));
  EXPECT_EQ(ReadJSON(state_path)["workspaceName"], "ws_1");
  ASSERT_TRUE(Bind(dir.path(), "ws_1", "Produto"));
  ASSERT_TRUE(Bind(dir.path(), "ws_1", ""));
  EXPECT_EQ(ReadJSON(state_path)["workspaceName"], "Produto");
}

// Binding again with the same identifier is a rename at most: "A" becomes "B", while revision 7,
// the sync time, the dirty mark and the one manifest entry stay as they were.
TEST_F(WorkspaceStateTest, BindToTheSameWorkspaceKeepsRevisionDirtyAndBootstrapFields) {
  WriteAll(state_path, R"({"workspaceId":"ws_1","workspaceName":"A","lastSyncAt":"2026-01-02T03:04:05Z",
    "lastKnownRevision":7,"dirty":true,"lastBootstrapAt":"t","lastBootstrapSessionId":"s"})");
  WriteAll(dir / ".zelvo/files-manifest.json", R"({"a.md":{"hash":"h","revision":7,"updatedAt":"u"}})");
  ASSERT_TRUE(Bind(dir.path(), "ws_1", "B"));
  auto state = ReadJSON(state_path);
  EXPECT_EQ(state["workspaceName"], "B");
  EXPECT_EQ(state["lastKnownRevision"], 7);
  EXPECT_EQ(state["lastSyncAt"], "2026-01-02T03:04:05Z");
  EXPECT_EQ(state["dirty"], true);
  EXPECT_EQ(state["lastBootstrapSessionId"], "s");
  EXPECT_EQ(LoadFilesManifest(dir.path())->size(), 1u);
}

// The revision and manifest of another workspace would make the first pull
// skip the new workspace's older files and let pushes overwrite them.
TEST_F(WorkspaceStateTest, BindToAnotherWorkspaceStartsItsRevisionAndManifestOver) {
  WriteAll(state_path, R"({"workspaceId":"ws_old","workspaceName":"Antigo","lastSyncAt":"2026-01-02T03:04:05Z",
    "lastKnownRevision":42,"dirty":true,"lastBootstrapSessionId":"s"})");
  WriteAll(dir / ".zelvo/files-manifest.json", R"({"a.md":{"hash":"h","revision":42,"updatedAt":"u"}})");
  // The name is blank, but "Antigo" must not be kept as it would be for the same workspace: it
  // belongs to ws_old, so the new identifier is used instead.
  ASSERT_TRUE(Bind(dir.path(), "ws_new", ""));
  auto state = ReadJSON(state_path);
  EXPECT_EQ(state["workspaceId"], "ws_new");
  EXPECT_EQ(state["workspaceName"], "ws_new");
  EXPECT_EQ(state["lastKnownRevision"], 0);
  EXPECT_EQ(state["lastSyncAt"], "");
  // The dirty mark and the last bootstrap session outlive the change of workspace. Just the name,
  // the revision, the sync time and the manifest are tied to the old identifier.
  EXPECT_EQ(state["dirty"], true);
  EXPECT_EQ(state["lastBootstrapSessionId"], "s");
  EXPECT_TRUE(LoadFilesManifest(dir.path())->empty());
}

TEST_F(WorkspaceStateTest, BindRefusesBadInputAndWritesNothing) {
  auto missing = Bind(dir / "nada", "ws_1", "");
  ASSERT_FALSE(missing);
  // The slash binds tighter than the plus, so this is the message followed by the full path of the
  // missing folder.
  EXPECT_EQ(missing.error().message(), "pasta do Workspace não encontrada: " + dir / "nada");

  // A path that exists but is a regular file gets its own message, different from the one for a
  // missing path.
  WriteAll(dir / "arquivo", "x");
  auto file = Bind(dir / "arquivo", "ws_1", "");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message(), "caminho do Workspace não é uma pasta: " + dir / "arquivo");

  // An identifier made of a space and a tab counts as absent, so trimming has to come before the
  // check.
  auto blank = Bind(dir.path(), " \t", "");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().message(), "workspace obrigatório para vincular pasta local");

  auto empty_path = Bind("  ", "ws_1", "");
  ASSERT_FALSE(empty_path);
  // Checked once, after all four refusals. The file "arquivo" sits directly in the folder, so a
  // .zelvo here could come only from a Bind that wrote before it had validated its input.
  EXPECT_FALSE(std::filesystem::exists(dir / ".zelvo"));
}

TEST_F(WorkspaceStateTest, BindExpandsTheFolderPath) {
  testing::ScopedEnv vault("ZELVO_TEST_VAULT", dir.path());
  // Three things happen to the path: the outer blanks are trimmed, the variable is replaced by its
  // value, and the trailing slash does no harm. The state file must end up in the same place as
  // with the plain path.
  ASSERT_TRUE(Bind(" $ZELVO_TEST_VAULT/ ", "ws_1", ""));
  EXPECT_TRUE(std::filesystem::exists(state_path));
}

TEST_F(WorkspaceStateTest, LoadFillsBlankIdentifiersAndRefusesCorruptFiles) {
  // An empty object is a valid state file. The identifier passed by the caller fills both the
  // identifier and the name, and the missing revision reads as 0.
  WriteAll(state_path, "{}");
  auto state = LoadWorkspaceState(dir.path(), "ws_9");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->workspace_id, "ws_9");
  EXPECT_EQ(state->workspace_name, "ws_9");
  EXPECT_EQ(state->last_known_revision, 0);

  // One sample for each kind of damage: JSON that ends early, an array where an object belongs, a
  // revision given as text, and a dirty mark given as a number. Wrong types are refused, not
  // converted.
  for (const char* corrupt : {"{", "[]", R"({"lastKnownRevision":"7"})", R"({"dirty":1})"}) {
    WriteAll(state_path, corrupt);
    auto refused = LoadWorkspaceState(dir.path(), "ws_9");
    ASSERT_FALSE(refused) << corrupt;
    // Looks for the beginning of the message with the path, leaving room for details about what
    // was wrong.
    EXPECT_NE(refused.error().message().find("estado do Workspace inválido em " + state_path), std::string::npos)
        << refused.error().message();
    // A corrupt file is left for the user to look at; Bind refuses too.
    EXPECT_FALSE(Bind(dir.path(), "ws_9", ""));
    EXPECT_EQ(ReadAll(state_path), corrupt);
  }
}

TEST_F(WorkspaceStateTest, WritesNeverFollowALinkedStateFolder) {
  TempFolder elsewhere("zelvo-elsewhere");
  // Here .zelvo itself is the link. Following it would put workspace.json in the other folder, so
  // Bind has to fail and that folder has to stay empty.
  std::filesystem::create_directory_symlink(elsewhere.path(), dir / ".zelvo");
  auto bound = Bind(dir.path(), "ws_1", "");
  ASSERT_FALSE(bound);
  EXPECT_NE(bound.error().message().find("link simbólico"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST_F(WorkspaceStateTest, ALinkAtTheStateFileIsReplacedNotWrittenThrough) {
  TempFolder elsewhere("zelvo-elsewhere");
  std::filesystem::create_directories(dir / ".zelvo");
  // The link dangles, because alvo.json does not exist. A write that followed it would create that
  // file, which is why its absence afterwards proves the link was replaced. Unlike a linked .zelvo
  // folder, this does not make Bind fail.
  std::filesystem::create_symlink(elsewhere / "alvo.json", state_path);
  ASSERT_TRUE(Bind(dir.path(), "ws_1", ""));
  EXPECT_FALSE(std::filesystem::is_symlink(state_path));
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "alvo.json"));
}

TEST_F(WorkspaceStateTest, TheManifestIsWrittenInPathOrderAndReadBackWhole) {
  FilesManifest manifest;
  // Inserted out of order on purpose. The expected text has b.md before b/nota.md because the
  // order is by byte: a dot (0x2E) comes before a slash (0x2F).
  manifest["b/nota.md"] = {"bb", 2, "2026-01-02T00:00:00Z"};
  manifest["a.md"] = {"aa", 1, "2026-01-01T00:00:00Z"};
  // An empty time is still written as an empty string; the key is not left out.
  manifest["b.md"] = {"cc", 3, ""};
  ASSERT_TRUE(SaveFilesManifest(dir.path(), manifest));
  EXPECT_EQ(ReadAll(dir / ".zelvo/files-manifest.json"),
            "{\n"
            "  \"a.md\": {\n    \"hash\": \"aa\",\n    \"revision\": 1,\n    \"updatedAt\": \"2026-01-01T00:00:00Z\"\n  },\n"
            "  \"b.md\": {\n    \"hash\": \"cc\",\n    \"revision\": 3,\n    \"updatedAt\": \"\"\n  },\n"
            "  \"b/nota.md\": {\n    \"hash\": \"bb\",\n    \"revision\": 2,\n    \"updatedAt\": \"2026-01-02T00:00:00Z\"\n  }\n"
            "}\n");
  auto loaded = LoadFilesManifest(dir.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), 3u);
  EXPECT_EQ(loaded->at("b/nota.md").revision, 2);
}

TEST(SafeName, KeepsEveryNameOneElementInsideItsFolder) {
  // Separators and colons become dashes, and blank names become "workspace". "." and ".." turn
  // into dashes because they would mean a folder, while "..." is an ordinary name and stays. The
  // explicit length of 3 keeps the zero byte in the string; without it the literal would end at
  // "a".
  const std::pair<std::string, std::string> cases[] = {
      {"  Time A ", "Time A"}, {"", "workspace"}, {" \t ", "workspace"}, {"a/b\\c:d", "a-b-c-d"},
      {".", "-"},              {"..", "--"},      {"...", "..."},         {std::string("a\0b", 3), "a-b"},
      {"../..", "..-.."},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(SafeName(given), expected) << given;
}

class BootstrapRecordTest : public WorkspaceStateTest {
 protected:
  // The workspace identifier and name carry outer blanks so that the tests can tell the record,
  // which keeps them, from the state file, which trims them.
  BootstrapRecord Sample(const std::string& id) {
    BootstrapRecord record;
    record.id = id;
    record.project_name = "loja";
    record.project_path = "/src/loja";
    record.runtime = "claude";
    record.workspace_id = " ws_1 ";
    record.workspace_name = " Loja ";
    record.target_path = dir.path();
    record.created_files = 2;
    record.updated_files = 1;
    record.files = {{"AI/Context/a.md", "created"}, {"AI/Context/b.md", "updated"}};
    record.started_at = "2026-03-01T10:00:00Z";
    record.updated_at = "2026-03-01T10:05:00Z";
    return record;
  }
};

TEST_F(BootstrapRecordTest, WritesTheRecordAndMarksTheFolderDirty) {
  BootstrapRecord record = Sample("20260301-100000");
  record.elapsed = "5m0s";
  ASSERT_TRUE(RecordBootstrap(dir.path(), record, kNow));
  const std::string path = dir / ".zelvo/bootstraps/session-20260301-100000.json";
  // The literal is interrupted to insert the temporary folder's path. Sample never sets
  // allow_dangerous_read_only, yet it is written as false.
  EXPECT_EQ(ReadAll(path), R"({
  "id": "20260301-100000",
  "project_name": "loja",
  "project_path": "/src/loja",
  "runtime": "claude",
  "workspace_id": " ws_1 ",
  "workspace_name": " Loja ",
  "target_path": ")" + dir.path() + R"(",
  "elapsed": "5m0s",
  "created_files": 2,
  "updated_files": 1,
  "files": [
    {
      "path": "AI/Context/a.md",
      "status": "created"
    },
    {
      "path": "AI/Context/b.md",
      "status": "updated"
    }
  ],
  "allow_dangerous_read_only": false,
  "started_at": "2026-03-01T10:00:00Z",
  "updated_at": "2026-03-01T10:05:00Z"
}
)");
  // Nothing was bound beforehand, so recording has to create the state file too. The bootstrap
  // time is the record's own updated_at of 10:05, not the 12:00 of kNow.
  auto state = ReadJSON(state_path);
  EXPECT_EQ(state["workspaceId"], "ws_1");
  EXPECT_EQ(state["workspaceName"], "Loja");
  EXPECT_EQ(state["dirty"], true);
  EXPECT_EQ(state["lastBootstrapAt"], "2026-03-01T10:05:00Z");
  EXPECT_EQ(state["lastBootstrapSessionId"], "20260301-100000");
}

TEST_F(BootstrapRecordTest, TwoRecordsAccumulateAndTheLastOneIsRemembered) {
  ASSERT_TRUE(RecordBootstrap(dir.path(), Sample("a/b:c"), kNow));
  ASSERT_TRUE(RecordBootstrap(dir.path(), Sample(".."), kNow));
  EXPECT_TRUE(std::filesystem::exists(dir / ".zelvo/bootstraps/session-a-b-c.json"));
  // ".." becomes "--", and the dash after "session" makes three. The state below still remembers
  // the identifier as it was given.
  EXPECT_TRUE(std::filesystem::exists(dir / ".zelvo/bootstraps/session---.json"));
  EXPECT_EQ(ReadJSON(state_path)["lastBootstrapSessionId"], "..");
}

TEST_F(BootstrapRecordTest, FillsBlankIdentifierTimeAndTarget) {
  // With no identifier and no update time, both come from kNow, even though started_at says 10:00:
  // 12:00 UTC gives 20260301-120000.
  BootstrapRecord record = Sample(" ");
  record.updated_at = "";
  record.target_path = "";
  ASSERT_TRUE(RecordBootstrap(dir.path() + "/", record, kNow));
  auto state = ReadJSON(state_path);
  const std::string id = state["lastBootstrapSessionId"];
  EXPECT_EQ(id, "20260301-120000");
  const std::string at = state["lastBootstrapAt"];
  EXPECT_EQ(at, "2026-03-01T12:00:00Z");
  auto written = ReadJSON(dir / (".zelvo/bootstraps/session-" + id + ".json"));
  // An empty target takes the folder passed in, without the slash added to it above.
  EXPECT_EQ(written["target_path"], dir.path());
  EXPECT_EQ(written["updated_at"], at);
}

TEST_F(BootstrapRecordTest, RefusesBadInputAndWritesNothing) {
  BootstrapRecord record = Sample("x");
  record.workspace_id = "  ";
  auto blank = RecordBootstrap(dir.path(), record, kNow);
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().message(), "workspace obrigatório para registrar Bootstrap");
  auto missing = RecordBootstrap(dir / "nada", Sample("x"), kNow);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "pasta do Workspace não encontrada: " + dir / "nada");
  // Neither the blank workspace nor the missing folder may leave anything behind, so validation
  // has to precede the first write.
  EXPECT_FALSE(std::filesystem::exists(dir / ".zelvo"));
}

TEST(ConflictCopy, TheWorkspaceFolderIsABoundedSafeName) {
  // Separators become dashes, but the escape byte is dropped, which leaves just the printable
  // "[31m". The limit is 80 bytes, not characters: 79 plus the two bytes of "ç" would make 81, so
  // the whole letter goes.
  const std::pair<std::string, std::string> cases[] = {
      {"Time Núcleo", "Time Núcleo"},
      {"a/b\\c:d", "a-b-c-d"},
      {"..", "--"},
      {"  ", "workspace"},
      {"cor\x1b[31m", "cor[31m"},
      {std::string(300, 'x'), std::string(80, 'x')},
      // Cut at a character boundary: 79 bytes and then a 2-byte letter.
      {std::string(79, 'x') + "ção", std::string(79, 'x')},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(ConflictFolderName(name), expected) << name;
}

TEST(ConflictCopy, AWorkspaceNameOver255BytesStillGivesACopy) {
  TempFolder dir("zelvo-conflict");
  // Common file systems refuse a name over 255 bytes, so a folder named with all 300 letters could
  // not be created. Cut to 80, the copy lands below it, under the time stamp and then the file's
  // own relative path.
  ASSERT_TRUE(WriteRemoteConflict(dir.path(), std::string(300, 'n'), "2026-01-02-03-04-05", "docs/a.md", "remoto"));
  EXPECT_EQ(ReadAll(dir / ("AI/Conflicts/" + std::string(80, 'n') + "/2026-01-02-03-04-05/docs/a.md")), "remoto");
}

}  // namespace
}  // namespace zelvo::workspace
