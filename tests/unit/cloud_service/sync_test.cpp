/*
 * Exercises push and pull between members of one workspace: how revisions are counted, when an
 * edit is a conflict, how a large pull is split, and which paths and bodies are refused. A push
 * names the revision its sender last knew, and a pull names the revision after which changes are
 * wanted. Most cases go through the Push and Pull helpers, which expect success; cases that expect
 * a refusal call the service directly and compare the status. Refused pushes are followed by a
 * pull to show that nothing was stored.
 */
#include <map>

#include "service_fixture.hpp"

#include "cloud/sync_records.hpp"

namespace zelvo::cloud_service::testing {
namespace {

// Gives each case a workspace made by ana_, with bia_ as contributor and leitor_ as viewer. The
// workspace starts at revision 0, so the first accepted push makes revision 1.
class SyncTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // A skip raised in the base SetUp only returns from that function. Without this check the
    // registrations below would still run in a skipped test.
    if (IsSkipped()) return;
    ana_ = Register("ana");
    bia_ = Register("bia");
    leitor_ = Register("leitor");
    workspace_ = CreateWorkspace(ana_);
    Join(ana_, workspace_, bia_, "contributor");
    Join(ana_, workspace_, leitor_, "viewer");
  }

  // Expects the push to succeed. On an error it records a failure and returns an empty result, so
  // the test goes on without reading a missing value.
  cloud::WorkspacePushResult Push(const SignedIn& who, long long base, const Json& files) {
    auto result = service_->Push(who.caller, workspace_, PushBody(base, files));
    EXPECT_TRUE(result) << result.error().message();
    return result ? *result : cloud::WorkspacePushResult{};
  }

  // Sends the revision as text, the form the service takes, and handles an error as Push does.
  cloud::WorkspacePullResult Pull(const SignedIn& who, long long since) {
    auto result = service_->Pull(who.caller, workspace_, std::to_string(since));
    EXPECT_TRUE(result) << result.error().message();
    return result ? *result : cloud::WorkspacePullResult{};
  }

  SignedIn ana_, bia_, leitor_;
  std::string workspace_;
};
ZELVO_SERVICE_SUITE(SyncTest);

TEST_P(SyncTest, TheRevisionRisesByOnePerAcceptedPush) {
  auto first = Push(ana_, 0, Json::array({PushFile("a.md", "a1"), PushFile("docs/b.md", "b1")}));
  EXPECT_EQ(first.workspace_revision, 1);
  EXPECT_EQ(first.created, 2);
  EXPECT_EQ(first.status, "ok");
  // Two files in one push share one revision: the number counts pushes, not files.
  for (const auto& file : first.files) EXPECT_EQ(file.revision, 1);
  // Nothing new: the revision stays.
  auto same = Push(ana_, 1, Json::array({PushFile("a.md", "a1")}));
  EXPECT_EQ(same.workspace_revision, 1);
  EXPECT_EQ(same.unchanged, 1);
  ASSERT_EQ(same.files.size(), 1u);
  EXPECT_EQ(same.files[0].status, "unchanged");
  auto second = Push(ana_, 1, Json::array({PushFile("a.md", "a2")}));
  EXPECT_EQ(second.workspace_revision, 2);
  EXPECT_EQ(second.updated, 1);
  auto logs = service_->ListSyncLogs(bia_.caller, workspace_);
  ASSERT_TRUE(logs);
  // Three pushes leave three entries: the unchanged one is logged too, although it did not raise
  // the revision.
  EXPECT_EQ(logs->size(), 3u);
}

// Two members of one team: first push, a clone, concurrent edits, a
// conflict kept with the service's current content, a viewer refused.
TEST_P(SyncTest, TwoMembersConvergeAndAConflictKeepsTheCurrentContent) {
  Push(ana_, 0, Json::array({PushFile("notas/plano.md", "v1"), PushFile("leia.md", "oi")}));
  auto clone = Pull(bia_, 0);
  ASSERT_EQ(clone.files.size(), 2u);
  EXPECT_EQ(clone.workspace_revision, 1);
  // Files of the same revision come in path order, so leia.md is first although it was pushed
  // second.
  EXPECT_EQ(clone.files[0].path, "leia.md");
  EXPECT_EQ(clone.files[1].hash, utils::SHA256Hex("v1"));

  // Both edit the same note from revision 1; Bia is first.
  auto bia_push = Push(bia_, 1, Json::array({PushFile("notas/plano.md", "v2 da Bia")}));
  EXPECT_EQ(bia_push.workspace_revision, 2);
  // Ana's base is still 1 while the note is now at 2, so her edit conflicts. novo.md is new and is
  // judged by itself.
  auto ana_push = Push(ana_, 1, Json::array({PushFile("notas/plano.md", "v2 da Ana"), PushFile("novo.md", "n")}));
  ASSERT_EQ(ana_push.conflicts.size(), 1u);
  const auto& conflict = ana_push.conflicts[0];
  EXPECT_EQ(conflict.path, "notas/plano.md");
  EXPECT_EQ(conflict.content, "v2 da Bia");
  // Remote means what the service holds, which is Bia's text; local means what the refused push
  // carried.
  EXPECT_EQ(conflict.remote_hash, utils::SHA256Hex("v2 da Bia"));
  EXPECT_EQ(conflict.remote_revision, 2);
  EXPECT_EQ(conflict.local_hash, utils::SHA256Hex("v2 da Ana"));
  EXPECT_EQ(ana_push.status, "conflict");
  // The rest of the push is accepted.
  EXPECT_EQ(ana_push.workspace_revision, 3);
  EXPECT_EQ(ana_push.created, 1);

  // Bia gets Ana's new note and nothing of the refused version.
  auto update = Pull(bia_, 2);
  ASSERT_EQ(update.files.size(), 1u);
  EXPECT_EQ(update.files[0].path, "novo.md");
  auto everything = Pull(ana_, 0);
  std::map<std::string, std::string> contents;
  for (const auto& file : everything.files) contents[file.path] = file.content;
  EXPECT_EQ(contents["notas/plano.md"], "v2 da Bia");

  // Ana resolved the conflict: pushed from the revision she now knows.
  auto resolved = Push(ana_, 3, Json::array({PushFile("notas/plano.md", "v3 juntas")}));
  EXPECT_EQ(resolved.updated, 1);
  EXPECT_EQ(Pull(bia_, 3).files.at(0).content, "v3 juntas");

  // The same content pushed from an old base is not a conflict.
  auto same = Push(bia_, 1, Json::array({PushFile("notas/plano.md", "v3 juntas")}));
  EXPECT_TRUE(same.conflicts.empty());
  EXPECT_EQ(same.unchanged, 1);

  auto refused = service_->Push(leitor_.caller, workspace_, PushBody(4, Json::array({PushFile("x.md", "x")})));
  ASSERT_EQ(StatusOfResult(refused), 403);
  EXPECT_NE(refused.error().message().find("leitor"), std::string::npos);
  // The viewer may read: leia.md, notas/plano.md and novo.md are there, and the refused x.md is
  // not.
  EXPECT_EQ(Pull(leitor_, 0).files.size(), 3u);
}

TEST_P(SyncTest, ABaseRevisionPastTheWorkspacesIsRefused) {
  Push(ana_, 0, Json::array({PushFile("a.md", "a")}));
  // The workspace is at revision 1, so a base of 7 claims changes that never happened here.
  auto ahead = service_->Push(ana_.caller, workspace_, PushBody(7, Json::array({PushFile("a.md", "b")})));
  EXPECT_EQ(StatusOfResult(ahead), 409);
  EXPECT_EQ(Pull(ana_, 0).files.at(0).content, "a");
  // A pull from beyond the end answers nothing and keeps the caller's revision.
  auto beyond = Pull(ana_, 9);
  EXPECT_TRUE(beyond.files.empty());
  EXPECT_EQ(beyond.workspace_revision, 9);
}

// The client pulls from the revision it knows and then knows the larger of
// that and the answer's workspaceRevision: a cut answer is continued by the
// next pull, each revision whole, nothing skipped or doubled.
TEST_P(SyncTest, APullCutAtARevisionIsContinuedByTheNextOne) {
  ServiceOptions options;
  // Revision 1 carries 2000 bytes of content. The 1000 of r2.md would bring that to 3000, which
  // the expected answers show is already too much for one answer.
  options.max_pull_bytes = 3000;
  MakeService(options);
  std::string kb(1000, 'x');
  Push(ana_, 0, Json::array({PushFile("r1a.md", kb), PushFile("r1b.md", kb)}));
  // Each push starts from the revision before it, so the four pushes become revisions 1 to 4.
  Push(ana_, 1, Json::array({PushFile("r2.md", kb)}));
  Push(ana_, 2, Json::array({PushFile("r3a.md", kb), PushFile("r3b.md", kb), PushFile("r3c.md", kb), PushFile("r3d.md", kb)}));
  Push(ana_, 3, Json::array({PushFile("r4.md", "curto")}));

  long long known = 0;
  std::vector<std::vector<std::string>> answers;
  // The bound ends the test even if the answers never ran out. Four rounds bring files, and the
  // fifth is empty and breaks the loop.
  for (int round = 0; round < 10; ++round) {
    auto pulled = Pull(bia_, known);
    if (pulled.files.empty()) break;
    std::vector<std::string> paths;
    for (const auto& file : pulled.files) {
      paths.push_back(file.path);
      // Each file must lie after what the client knew and no later than the revision the answer
      // claims. A file past that claim would be sent again by the next pull.
      EXPECT_LE(file.revision, pulled.workspace_revision);
      EXPECT_GT(file.revision, known);
    }
    answers.push_back(paths);
    // Known goes 1, 2, 3, 4, one whole revision per answer.
    known = std::max(known, pulled.workspace_revision);
  }
  // Revision 1 alone fills the first answer; revision 3 is larger than the
  // limit and still comes whole, alone.
  std::vector<std::vector<std::string>> expected = {
      {"r1a.md", "r1b.md"}, {"r2.md"}, {"r3a.md", "r3b.md", "r3c.md", "r3d.md"}, {"r4.md"}};
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(known, 4);
  auto first = Pull(bia_, 0);
  // A cut answer says so in its status, and its revision is the last one it holds whole, not the
  // workspace's 4.
  EXPECT_EQ(first.status, "partial");
  EXPECT_EQ(first.workspace_revision, 1);
}

TEST_P(SyncTest, PulledFilesAreInRevisionOrderEachInItsCurrentVersion) {
  Push(ana_, 0, Json::array({PushFile("b.md", "1"), PushFile("a.md", "1")}));
  // b.md moves from revision 1 to 2, so it is listed after a.md and only with its newest content.
  // The version from revision 1 is not sent.
  Push(ana_, 1, Json::array({PushFile("b.md", "2")}));
  auto pulled = Pull(bia_, 0);
  ASSERT_EQ(pulled.files.size(), 2u);
  EXPECT_EQ(pulled.files[0].path, "a.md");
  EXPECT_EQ(pulled.files[0].revision, 1);
  EXPECT_EQ(pulled.files[1].path, "b.md");
  EXPECT_EQ(pulled.files[1].revision, 2);
  EXPECT_EQ(pulled.files[1].content, "2");
  EXPECT_EQ(pulled.files[1].author_id, ana_.caller.user_id);
  auto files = service_->ListFiles(leitor_.caller, workspace_);
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[1].current_revision, 2);
  EXPECT_EQ((*files)[1].current_hash, utils::SHA256Hex("2"));
  // Text that is not a number is refused, while a negative revision is read like 0 and brings both
  // files.
  EXPECT_EQ(StatusOfResult(service_->Pull(bia_.caller, workspace_, "dois")), 400);
  EXPECT_EQ(service_->Pull(bia_.caller, workspace_, "-5")->files.size(), 2u);
}

TEST_P(SyncTest, HostilePathsAreRefusedWithA400AndNothingOfThePushIsKept) {
  // The list covers climbing and absolute paths, empty and dot segments, hidden and reserved
  // folders, control characters, invalid UTF-8 and unsupported file names. The last two are too
  // long: a name of 303 bytes and a path of 1201.
  const std::string paths[] = {
      "",
      "../fora.md",
      "a/../../fora.md",
      "/etc/passwd",
      "a//b.md",
      "a/./b.md",
      "pasta/",
      "docs\\plano.md",
      ".git/hooks/post-commit",
      ".obsidian/plugins/x/main.js",
      ".zelvo/files-manifest.json",
      "notas/.oculto.md",
      "node_modules/x.md",
      "AI/Conflicts/t/a.md",
      "nota.md ",
      " nota.md",
      "nota\x1b]0;titulo\x07.md",
      "nota\n.md",
      "nota\xc2\x85.md",
      "nota\xff.md",
      "nota~",
      "imagem.PNG",
      std::string(300, 'n') + ".md",
      std::string(600, 'a') + "/" + std::string(600, 'b'),
  };
  for (const std::string& path : paths) {
    // The good file comes first, so a service that stored files one by one before meeting the bad
    // path would leave boa.md behind. The pull after the loop would find it.
    Json files = Json::array({PushFile("boa.md", "ok"), PushFile("x.md", "x")});
    // Only the path is replaced, so the content and the other fields cannot be the reason for the
    // refusal.
    files[1]["path"] = path;
    auto refused = service_->Push(ana_.caller, workspace_, PushBody(0, files));
    // Some paths are not valid UTF-8, on which a plain dump throws; the replace handler keeps the
    // failure message printable.
    ASSERT_EQ(StatusOfResult(refused), 400) << "path " << Json(path).dump(-1, ' ', false, Json::error_handler_t::replace);
    // The message may name the path but must not echo its control characters. The cast keeps the
    // bytes of accented letters, negative where char is signed, from counting as below 0x20.
    for (char c : refused.error().message()) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << "control char in message";
  }
  EXPECT_TRUE(Pull(ana_, 0).files.empty());
  EXPECT_EQ(Pull(ana_, 0).workspace_revision, 0);
}

TEST_P(SyncTest, HostileBodiesAreRefusedWithTheirStatus) {
  // One byte past 2 MiB, for the 413 case at the end of the table.
  std::string big(2 * 1024 * 1024 + 1, 'a');
  Json wrong_hash = Json::array({PushFile("a.md", "a")});
  wrong_hash[0]["hash"] = utils::SHA256Hex("b");
  // Each body has one fault. The largest unsigned 64-bit number would turn into -1 if it were
  // simply cast to a signed one, and the explicit length 3 keeps the zero byte inside the content.
  const std::pair<Json, int> cases[] = {
      {Json{{"baseRevision", "0"}, {"files", Json::array()}}, 400},
      {Json{{"baseRevision", 1.5}, {"files", Json::array()}}, 400},
      {Json{{"baseRevision", -1}, {"files", Json::array()}}, 400},
      {Json{{"baseRevision", 18446744073709551615ULL}, {"files", Json::array()}}, 400},
      {Json{{"baseRevision", 0}, {"files", Json::object()}}, 400},
      {Json{{"baseRevision", 0}, {"files", Json::array({"a.md"})}}, 400},
      {Json{{"baseRevision", 0}, {"files", Json::array({Json{{"path", 1}}})}}, 400},
      {Json{{"baseRevision", 0}, {"files", Json::array({PushFile("a.md", "a"), PushFile("a.md", "a")})}}, 400},
      {Json{{"baseRevision", 0}, {"files", wrong_hash}}, 400},
      {Json{{"baseRevision", 0}, {"files", Json::array({PushFile("a.md", std::string("a\0b", 3))})}}, 400},
      {Json{{"baseRevision", 0}, {"files", Json::array({PushFile("a.md", big)})}}, 413},
  };
  for (const auto& [body, status] : cases) {
    EXPECT_EQ(StatusOfResult(service_->Push(ana_.caller, workspace_, body)), status)
        << body.dump(-1, ' ', false, Json::error_handler_t::replace).substr(0, 200);
  }
  ServiceOptions options;
  // Four small files against a limit of three: here the count is refused, not the size.
  options.max_push_files = 3;
  MakeService(options);
  Json many = Json::array();
  for (int i = 0; i < 4; ++i) many.push_back(PushFile("n" + std::to_string(i) + ".md", "x"));
  EXPECT_EQ(StatusOfResult(service_->Push(ana_.caller, workspace_, PushBody(0, many))), 413);
  // This also covers the table above: none of its bodies left a file behind.
  EXPECT_TRUE(Pull(ana_, 0).files.empty());
}

// The answers decode with the client's own records, unchanged.
TEST_P(SyncTest, AnswersRoundTripThroughTheClientsRecords) {
  Push(ana_, 0, Json::array({PushFile("a.md", "um \"texto\"\n\ttab é")}));
  // Bia's base 0 is older than Ana's revision 1 and the text differs, so the answer carries Ana's
  // content. Its quotes, line break, tab and accent must survive encoding and decoding.
  auto conflict = Push(bia_, 0, Json::array({PushFile("a.md", "outro")}));
  utils::OrderedJson encoded = conflict;
  cloud::WorkspacePushResult decoded;
  ASSERT_TRUE(cloud::DecodeAnswer(utils::DumpJSON(encoded), decoded));
  ASSERT_EQ(decoded.conflicts.size(), 1u);
  EXPECT_EQ(decoded.conflicts[0].content, "um \"texto\"\n\ttab é");
  // The pull answer takes the same trip; the hash is compared with one computed from the original
  // text.
  utils::OrderedJson pulled = Pull(bia_, 0);
  cloud::WorkspacePullResult pull;
  ASSERT_TRUE(cloud::DecodeAnswer(utils::DumpJSON(pulled), pull));
  EXPECT_EQ(pull.files.at(0).hash, utils::SHA256Hex("um \"texto\"\n\ttab é"));
}

}  // namespace
}  // namespace zelvo::cloud_service::testing
