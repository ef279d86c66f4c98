/*
 * Exercises the client's workspace, member, file sync and agent calls against the fixture's fake
 * service, checking both the request that left and the value that came back. The fake records
 * requests, so tests clear that record before the calls they inspect; otherwise setup calls would
 * shift the indexes and counts. Operations that put an identifier in their path share one table,
 * which the encoding test and the refusal test both walk. The other tests are mostly stories told
 * in order: a later step relies on the members, revisions or tokens that earlier steps left in the
 * service.
 */
#include <openssl/evp.h>

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud_client_fixture.hpp"
#include "utils/quote.hpp"

namespace zelvo::cloud {
namespace {

using ::testing::HasSubstr;
using testing::CloudServiceTest;
using utils::Json;

using ResourcesTest = CloudServiceTest;

// Gives the digest as lowercase hex, two characters per byte, so the 32 bytes of SHA-256 become 64
// characters. The buffer is sized for the largest digest OpenSSL has, hence the loop stops at the
// length EVP_Digest wrote back and not at the end of the array.
std::string SHA256(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

// Derives the hash from the content, so the two agree in each pushed file and a conflict seen
// below comes from revisions, not from a bad hash.
WorkspacePushFile FileOf(const std::string& path, const std::string& content) {
  return {.path = path, .hash = SHA256(content), .content = content};
}

// The recorded request holds its body as a string inside the JSON record, so it takes a second
// parse. Comparing parsed values keeps the checks independent of spacing.
Json BodyOf(const Json& request) { return Json::parse(request["body"].get<std::string>()); }

TEST_F(ResourcesTest, CreatesAndListsWorkspaces) {
  Session session = SignUp();
  fake->ClearRequests();
  // Blank slug and path count as not given, and the name loses its padding. The slug in the answer
  // is then derived from the name: "Time de Produto" becomes "time-de-produto".
  auto created = client.CreateWorkspaceWithPath(ctx, session, "  Time de Produto ", "  ", "\t");
  ASSERT_TRUE(created) << created.error().message();
  EXPECT_EQ((*created)["name"], "Time de Produto");
  EXPECT_EQ((*created)["workspace"]["slug"], "time-de-produto");
  auto with_path = client.CreateWorkspaceWithPath(ctx, session, "Docs", " docs-2 ", " /home/ana/vault ");
  ASSERT_TRUE(with_path) << with_path.error().message();

  Json sent = fake->RequestsTo("POST", "/api/v1/workspaces");
  ASSERT_EQ(sent.size(), 2u);
  // Comparing the whole object also proves that a blank slug or path is left out of the body, not
  // sent as an empty string.
  EXPECT_EQ(BodyOf(sent[0]), (Json{{"name", "Time de Produto"}}));
  EXPECT_EQ(BodyOf(sent[1]), (Json{{"name", "Docs"}, {"slug", "docs-2"}, {"localPath", "/home/ana/vault"}}));

  auto listed = client.ListWorkspaces(ctx, session);
  ASSERT_TRUE(listed) << listed.error().message();
  ASSERT_EQ(listed->size(), 2u);
  // The list follows the order of creation here, so index 1 is the workspace made with an explicit
  // slug and path.
  const Workspace& docs = (*listed)[1];
  EXPECT_EQ(docs.name, "Docs");
  EXPECT_EQ(docs.slug, "docs-2");
  EXPECT_EQ(docs.role, "owner");
  EXPECT_EQ(docs.owner_id, session.user.id);
  EXPECT_EQ(docs.local_path, "/home/ana/vault");
  // The creator already counts as a member before anyone is invited.
  EXPECT_EQ(docs.members_count, 1);
  EXPECT_EQ(docs.files_count, 0);

  // Fields left at their defaults, such as the role, the local path and the counts, are omitted
  // from the written JSON. The comparison is on text, so it fixes the key order as well.
  EXPECT_EQ(utils::DumpJSON(utils::OrderedJson(Workspace{.id = "w", .name = "n", .slug = "s", .owner_id = "o"})),
            R"({"id":"w","name":"n","slug":"s","ownerId":"o"})");
}

TEST_F(ResourcesTest, InvitesAcceptsAndManagesMembers) {
  Session owner = SignUp();
  Session guest = SignUp("Bruno", "bruno@zelvo.dev");
  const std::string id = (*client.CreateWorkspace(ctx, owner, "Time", ""))["id"];

  fake->ClearRequests();
  auto invite = client.InviteWorkspaceMember(ctx, owner, id, " bruno@zelvo.dev ", "");
  ASSERT_TRUE(invite) << invite.error().message();
  // The address is trimmed, but an empty role is sent as it is: the choice of "contributor" in the
  // answer is made by the service, not by the client.
  EXPECT_EQ(BodyOf(fake->RequestsTo("POST", "/api/v1/workspaces/")[0]), (Json{{"email", "bruno@zelvo.dev"}, {"role", ""}}));
  EXPECT_EQ(invite->email, "bruno@zelvo.dev");
  EXPECT_EQ(invite->role, "contributor");
  EXPECT_EQ(invite->status, "pending");
  EXPECT_FALSE(invite->token.empty());

  // A token surrounded by spaces, as one copied from a message might be, is trimmed before use.
  auto accepted = client.AcceptWorkspaceInvite(ctx, guest, "  " + invite->token + "  ");
  ASSERT_TRUE(accepted) << accepted.error().message();
  EXPECT_EQ((*accepted)["workspaceId"], id);
  // An invite works once. The second attempt by the same guest is a conflict, 409, not a silent
  // success.
  auto again = client.AcceptWorkspaceInvite(ctx, guest, invite->token);
  ASSERT_FALSE(again);
  EXPECT_EQ(StatusOf(again.error()), 409);

  auto members = client.ListWorkspaceMembers(ctx, owner, id);
  ASSERT_TRUE(members) << members.error().message();
  ASSERT_EQ(members->size(), 2u);
  // The owner comes first in the list, so the guest who just joined is at index 1. The id used
  // from here on is that of the membership, which is a separate field from the user's id.
  const WorkspaceMember& bruno = (*members)[1];
  EXPECT_EQ(bruno.user_id, guest.user.id);
  EXPECT_EQ(bruno.role, "contributor");
  ASSERT_TRUE(bruno.user.has_value());
  EXPECT_EQ(bruno.user->email, "bruno@zelvo.dev");

  auto promoted = client.UpdateWorkspaceMemberRole(ctx, owner, id, bruno.id, " admin ");
  ASSERT_TRUE(promoted) << promoted.error().message();
  EXPECT_EQ(promoted->role, "admin");
  // The role "chefe" is not an accepted one, and the error tells the caller which values are.
  auto refused = client.UpdateWorkspaceMemberRole(ctx, owner, id, bruno.id, "chefe");
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message(), HasSubstr("role must be one of"));

  auto removed = client.RemoveWorkspaceMember(ctx, owner, id, bruno.id);
  ASSERT_TRUE(removed) << removed.error().message();
  EXPECT_EQ((*removed)["success"], true);
  // Asked with the guest's own session: once removed, he is refused with 403 and does not get an
  // empty list.
  auto gone = client.ListWorkspaceMembers(ctx, guest, id);
  ASSERT_FALSE(gone);
  EXPECT_EQ(StatusOf(gone.error()), 403);

  // This was the owner's one workspace, so the listing after the deletion must be empty.
  auto deleted = client.DeleteWorkspace(ctx, owner, id);
  ASSERT_TRUE(deleted) << deleted.error().message();
  EXPECT_TRUE(client.ListWorkspaces(ctx, owner)->empty());
}

// Every operation that puts an identifier in its path, called with the
// identifiers of one case; the outcome's error, if any.
using PathCall = std::function<Result<void>(const Client&, const Context&, Session&, const std::string& id,
                                            const std::string& member)>;

// Adapts a call returning any Result type to PathCall by discarding the value and keeping the
// error, so operations with different answers fit in one table. The callable is captured by copy
// because the returned function outlives this parameter.
template <class F>
PathCall Dropping(F call) {
  return [call](const Client& client, const Context& ctx, Session& session, const std::string& id,
                const std::string& member) -> Result<void> {
    auto answer = call(client, ctx, session, id, member);
    // The error has to be wrapped again: the call's Result type and Result<void> are different
    // types.
    if (!answer) return Fail(answer.error());
    return {};
  };
}

// One row of the table: how a request must look on the wire, next to the call that produces it.
// ExpectedTarget turns the flags and the rest into the full target, so a row's flags must match
// what its call really sends.
struct PathOperation {
  const char* name;
  const char* method;
  const char* rest;  // after the encoded identifiers
  // Also tells the refusal test to try a bad value in the second identifier.
  bool has_member;
  // Selects the cloud-agents root in place of the workspaces one; the first identifier is then a
  // slug.
  bool is_agent;
  PathCall call;
};

// A new client operation that takes an identifier in its path needs a row here, since both
// identifier tests cover just what this list holds. Rows without a member ignore the second
// identifier.
std::vector<PathOperation> PathOperations() {
  using S = Session;
  using C = Client;
  using X = Context;
  using T = const std::string&;
  // The fixed arguments are valid ones, so a refusal can be put down to the identifier. They must
  // also agree with the expected text: the pull row passes 3 and expects sinceRevision=3.
  return {
      {"members", "GET", "/members", false, false,
       Dropping([](const C& c, const X& x, S& s, T w, T) { return c.ListWorkspaceMembers(x, s, w); })},
      {"role", "PATCH", "", true, false,
       Dropping([](const C& c, const X& x, S& s, T w, T m) { return c.UpdateWorkspaceMemberRole(x, s, w, m, "admin"); })},
      {"remove", "DELETE", "", true, false,
       Dropping([](const C& c, const X& x, S& s, T w, T m) { return c.RemoveWorkspaceMember(x, s, w, m); })},
      {"delete", "DELETE", "", false, false,
       Dropping([](const C& c, const X& x, S& s, T w, T) { return c.DeleteWorkspace(x, s, w); })},
      {"invite", "POST", "/invites", false, false,
       Dropping([](const C& c, const X& x, S& s, T w, T) { return c.InviteWorkspaceMember(x, s, w, "b@z.dev", ""); })},
      {"files", "GET", "/files", false, false,
       Dropping([](const C& c, const X& x, S& s, T w, T) { return c.ListWorkspaceFiles(x, s, w); })},
      {"logs", "GET", "/sync/logs", false, false,
       Dropping([](const C& c, const X& x, S& s, T w, T) { return c.ListWorkspaceSyncLogs(x, s, w); })},
      {"pull", "GET", "/sync/pull?sinceRevision=3", false, false,
       Dropping([](const C& c, const X& x, S& s, T w, T) { return c.PullWorkspaceFiles(x, s, w, 3); })},
      {"push", "POST", "/sync/push", false, false,
       Dropping([](const C& c, const X& x, S& s, T w, T) { return c.PushWorkspaceFiles(x, s, w, {}); })},
      {"agent", "GET", "", false, true,
       Dropping([](const C& c, const X& x, S& s, T slug, T) { return c.GetCloudAgent(x, s, slug); })},
  };
}

// The target that must reach the service for one operation.
std::string ExpectedTarget(const PathOperation& op, const std::string& id, const std::string& member) {
  // Agent targets end at the slug, so the rest of the row plays no part here.
  if (op.is_agent) return "/api/v1/cloud-agents/" + id;
  std::string target = "/api/v1/workspaces/" + id;
  // For the "role" row with "a%2Fb%20c%3Fd" and "m%2F2" the result is
  // /api/v1/workspaces/a%2Fb%20c%3Fd/members/m%2F2. Both identifiers must arrive here already
  // encoded.
  if (op.has_member) target += "/members/" + member;
  return target + op.rest;
}

TEST_F(ResourcesTest, IdentifiersAreSentAsOnePercentEncodedSegment) {
  Session session = SignUp();
  struct Case {
    std::string id, member;            // as given
    std::string sent_id, sent_member;  // as they must reach the service
  };
  // Encoding works on UTF-8 bytes, so "ç" gives %C3%A7. A percent sign is itself encoded: "%2e%2e"
  // leaves as "%252e%252e", which decodes once to the given text and not to "..".
  const std::vector<Case> cases = {
      {"a/b c?d", "m/2", "a%2Fb%20c%3Fd", "m%2F2"},
      {"ação/x", "m#1", "a%C3%A7%C3%A3o%2Fx", "m%231"},
      // Dots are encoded too, and the path is kept as written: "..." or
      // "a..b" are ordinary identifiers, never a step up.
      {"...", ".x", "%2E%2E%2E", "%2Ex"},
      {"a..b", "%2e%2e", "a%2E%2Eb", "%252e%252e"},
  };
  for (const auto& op : PathOperations()) {
    for (const auto& c : cases) {
      // Cleared for each call, so the size check below means that this one call sent exactly one
      // request. The call's outcome is ignored because no such workspaces or agents exist; what
      // matters is what was sent.
      fake->ClearRequests();
      (void)op.call(client, ctx, session, c.id, c.member);
      Json requests = fake->Requests();
      ASSERT_EQ(requests.size(), 1u) << op.name << " " << c.id;
      EXPECT_EQ(requests[0]["method"], op.method) << op.name;
      EXPECT_EQ(requests[0]["target"], ExpectedTarget(op, c.sent_id, c.sent_member)) << op.name << " " << c.id;
    }
  }
}

TEST_F(ResourcesTest, IdentifiersThatNameAnotherResourceAreRefusedBeforeAnyRequest) {
  Session session = SignUp();
  const std::string good = "w1";
  // The empty string, "." and ".." would make the path point at something else, and the others
  // hold control characters. The length 3 is needed for "a\0b": without it the string would end at
  // the null byte and become "a", a good identifier.
  const std::vector<std::string> bad = {"", ".", "..", "a\nb", std::string("a\0b", 3), "\x7f", "x\r"};
  for (const auto& op : PathOperations()) {
    for (const auto& id : bad) {
      // The bad value in the first identifier, then in the member's place.
      std::vector<std::pair<std::string, std::string>> tries = {{id, good}};
      // The first identifier is good in this second try, so the refusal has to come from the check
      // on the member.
      if (op.has_member) tries.emplace_back(good, id);
      for (const auto& [w, m] : tries) {
        fake->ClearRequests();
        auto refused = op.call(client, ctx, session, w, m);
        // The values are quoted with escapes because a raw newline or null byte would garble the
        // failure message.
        ASSERT_FALSE(refused) << op.name << " " << utils::QuoteEscaped(w) << " " << utils::QuoteEscaped(m);
        EXPECT_THAT(refused.error().message(), HasSubstr("identificador de ")) << op.name;
        // An error alone would not be enough, since the service could have sent it. No recorded
        // request shows that the check runs before sending.
        EXPECT_EQ(fake->Requests().size(), 0u) << op.name << " " << utils::QuoteEscaped(w) << " " << utils::QuoteEscaped(m);
      }
    }
  }
  // Pins the complete message for one kind of identifier, with the kind named and the value
  // quoted; the loop above checks just the shared beginning.
  auto agent = client.GetCloudAgent(ctx, session, "..");
  ASSERT_FALSE(agent);
  EXPECT_EQ(agent.error().message(), "identificador de agente inválido: \"..\"");
}

TEST_F(ResourcesTest, PullAsksFromTheGivenRevision) {
  Session session = SignUp();
  const std::string id = (*client.CreateWorkspace(ctx, session, "Time", ""))["id"];
  fake->ClearRequests();
  // Zero is sent explicitly, not dropped as a default, and a negative revision is passed on
  // without clamping.
  ASSERT_TRUE(client.PullWorkspaceFiles(ctx, session, id, 0));
  ASSERT_TRUE(client.PullWorkspaceFiles(ctx, session, id, -3));
  Json requests = fake->Requests();
  EXPECT_EQ(requests[0]["target"], "/api/v1/workspaces/" + id + "/sync/pull?sinceRevision=0");
  EXPECT_EQ(requests[1]["target"], "/api/v1/workspaces/" + id + "/sync/pull?sinceRevision=-3");
}

TEST_F(ResourcesTest, PushesPullsAndReportsConflicts) {
  Session ana = SignUp();
  Session bruno = SignUp("Bruno", "bruno@zelvo.dev");
  const std::string id = (*client.CreateWorkspace(ctx, ana, "Time", ""))["id"];
  auto invite = client.InviteWorkspaceMember(ctx, ana, id, "bruno@zelvo.dev", "contributor");
  ASSERT_TRUE(client.AcceptWorkspaceInvite(ctx, bruno, invite->token));

  // Base revision 0 stands for a workspace that has received no push yet.
  WorkspacePushInput first{.base_revision = 0, .files = {FileOf("docs/a.md", "# A\n"), FileOf("b.md", "b")}};
  fake->ClearRequests();
  auto pushed = client.PushWorkspaceFiles(ctx, ana, id, first);
  ASSERT_TRUE(pushed) << pushed.error().message();
  EXPECT_EQ(BodyOf(fake->Requests()[0]),
            (Json{{"baseRevision", 0},
                  {"files", Json::array({{{"path", "docs/a.md"}, {"hash", SHA256("# A\n")}, {"content", "# A\n"}},
                                         {{"path", "b.md"}, {"hash", SHA256("b")}, {"content", "b"}}})}}));
  EXPECT_EQ(pushed->status, "ok");
  // A push is one revision however many files it carries here: two files are created and the
  // workspace goes from 0 to 1.
  EXPECT_EQ(pushed->workspace_revision, 1);
  EXPECT_EQ(pushed->created, 2);
  ASSERT_EQ(pushed->files.size(), 2u);
  EXPECT_EQ(pushed->files[0].status, "created");
  EXPECT_EQ(pushed->files[0].revision, 1);
  EXPECT_TRUE(pushed->conflicts.empty());

  // Bruno changes a.md on top of revision 1; Ana then sends her own change
  // from that same base: a conflict carrying Bruno's content.
  WorkspacePushInput edit{.base_revision = 1, .files = {FileOf("docs/a.md", "# A de Bruno\n")}};
  auto bruno_push = client.PushWorkspaceFiles(ctx, bruno, id, edit);
  ASSERT_TRUE(bruno_push) << bruno_push.error().message();
  EXPECT_EQ(bruno_push->updated, 1);
  EXPECT_EQ(bruno_push->workspace_revision, 2);

  // Of the two files, docs/a.md has moved to revision 2 since base 1 and differs, so it conflicts.
  // b.md has the content the service already holds, so it counts as unchanged.
  WorkspacePushInput stale{.base_revision = 1, .files = {FileOf("docs/a.md", "# A de Ana\n"), FileOf("b.md", "b")}};
  auto conflicted = client.PushWorkspaceFiles(ctx, ana, id, stale);
  // A conflict is a successful Result whose status says "conflict". A caller that looks only for
  // an error would take the push as applied.
  ASSERT_TRUE(conflicted) << conflicted.error().message();
  EXPECT_EQ(conflicted->status, "conflict");
  EXPECT_EQ(conflicted->unchanged, 1);
  ASSERT_EQ(conflicted->conflicts.size(), 1u);
  const WorkspaceFileConflict& conflict = conflicted->conflicts[0];
  EXPECT_EQ(conflict.path, "docs/a.md");
  // Local means what this push sent and remote what the service kept; the content that comes along
  // is the remote one, ready to be merged.
  EXPECT_EQ(conflict.local_hash, SHA256("# A de Ana\n"));
  EXPECT_EQ(conflict.remote_hash, SHA256("# A de Bruno\n"));
  EXPECT_EQ(conflict.remote_revision, 2);
  EXPECT_EQ(conflict.content, "# A de Bruno\n");

  // Asks for what came after revision 1: docs/a.md at revision 2 is returned, while b.md, still at
  // 1, is left out. The workspace revision is still 2, so the conflicting push did not advance it.
  auto pulled = client.PullWorkspaceFiles(ctx, ana, id, 1);
  ASSERT_TRUE(pulled) << pulled.error().message();
  EXPECT_EQ(pulled->workspace_revision, 2);
  ASSERT_EQ(pulled->files.size(), 1u);
  EXPECT_EQ(pulled->files[0].path, "docs/a.md");
  EXPECT_EQ(pulled->files[0].content, "# A de Bruno\n");
  // The author is whoever pushed the current revision, not Ana, who created the file.
  EXPECT_EQ(pulled->files[0].author_id, bruno.user.id);

  auto files = client.ListWorkspaceFiles(ctx, ana, id);
  ASSERT_TRUE(files) << files.error().message();
  ASSERT_EQ(files->size(), 2u);
  // The listing does not follow push order: docs/a.md was pushed first yet comes second, after
  // b.md.
  EXPECT_EQ((*files)[1].path, "docs/a.md");
  EXPECT_EQ((*files)[1].current_revision, 2);

  auto logs = client.ListWorkspaceSyncLogs(ctx, ana, id);
  ASSERT_TRUE(logs) << logs.error().message();
  // Three pushes and one pull, oldest first. The push that ended in conflict is logged too;
  // listing the files is not.
  ASSERT_EQ(logs->size(), 4u);
  EXPECT_EQ((*logs)[0].direction, "push");
  EXPECT_EQ((*logs)[0].files_changed, 2);
  EXPECT_EQ((*logs)[3].direction, "pull");
}

TEST_F(ResourcesTest, ReadsTheCloudAgentCatalogue) {
  Session session = SignUp();
  auto agents = client.ListCloudAgents(ctx, session);
  ASSERT_TRUE(agents) << agents.error().message();
  ASSERT_EQ(agents->size(), 2u);
  EXPECT_EQ((*agents)[0].slug, "arquiteto-de-software");
  EXPECT_EQ((*agents)[0].package_path, std::optional<std::string>("agents/arquiteto-de-software"));
  EXPECT_FALSE((*agents)[1].package_path.has_value());
  // An absent package path is written as an explicit null, unlike a workspace's unset fields,
  // which are omitted.
  EXPECT_EQ(utils::DumpJSON(utils::OrderedJson((*agents)[1])),
            R"({"slug":"revisor-de-fluxos","name":"Revisor de Fluxos","role":"reviewer",)"
            R"("description":"Documenta os fluxos críticos.","version":"0.9.1","runtime":"claude","type":"agent",)"
            R"("phase":"phase-4","checksum":"sha256:revisor","packagePath":null})");

  auto detail = client.GetCloudAgent(ctx, session, "arquiteto-de-software");
  ASSERT_TRUE(detail) << detail.error().message();
  EXPECT_EQ(detail->name, "Arquiteto de Software");
  EXPECT_EQ(detail->instructions, "Descreva camadas, módulos e dependências.");
  ASSERT_EQ(detail->package_files.size(), 1u);
  EXPECT_EQ(detail->package_files[0].path, "checklist.md");
  EXPECT_EQ(detail->global_instructions, "Responda em português.");

  auto bare = client.GetCloudAgent(ctx, session, "revisor-de-fluxos");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->package_files.empty());
  // An empty file list is written as null and not as [], while missing global instructions become
  // an empty string. Readers of this JSON have to accept both forms.
  utils::OrderedJson written = *bare;
  EXPECT_TRUE(written["packageFiles"].is_null());
  EXPECT_EQ(written["globalInstructions"], "");

  auto missing = client.GetCloudAgent(ctx, session, "nenhum");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "Zelvo Cloud retornou HTTP 404: Agente não encontrado");
}

TEST_F(ResourcesTest, AnyOperationRefreshesAnExpiredSession) {
  Session session = SignUp();
  const std::string id = (*client.CreateWorkspace(ctx, session, "Time", ""))["id"];
  // A copy is needed because the client takes the session by reference and replaces its tokens in
  // place.
  const Session before = session;
  fake->ExpireAccessTokens();
  auto agents = client.ListCloudAgents(ctx, session);
  ASSERT_TRUE(agents) << agents.error().message();
  EXPECT_TRUE(TokensDiffer(session, before));

  // A second expiry shows that the renewed tokens can be renewed in turn, this time for a POST
  // whose body must still arrive.
  const Session second = session;
  fake->ExpireAccessTokens();
  auto pushed = client.PushWorkspaceFiles(ctx, session, id, {.base_revision = 0, .files = {FileOf("x.md", "x")}});
  ASSERT_TRUE(pushed) << pushed.error().message();
  EXPECT_TRUE(TokensDiffer(session, second));
}

}  // namespace
}  // namespace zelvo::cloud
