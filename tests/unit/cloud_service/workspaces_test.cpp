/*
 * Checks who may do what in a workspace: creating and listing, inviting and accepting, changing
 * roles, leaving and deleting. Calls go straight to the service with a Caller, and refusals are
 * compared by status: 400 for bad input, 403 for a role or address that does not allow the act,
 * 404 for what the caller cannot see or does not exist, 409 for a clash with the current state.
 * The last case tries the operations as an outsider and then reads the workspace back as its
 * owner.
 */
#include "service_fixture.hpp"

#include "cloud/workspace_records.hpp"

namespace zelvo::cloud_service::testing {
namespace {

using WorkspacesTest = ServiceTest;
ZELVO_SERVICE_SUITE(WorkspacesTest);

TEST_P(WorkspacesTest, CreationAnswersBothFormsAndListsTheCallersRole) {
  SignedIn ana = Register("ana");
  auto created = service_->CreateWorkspace(ana.caller, Json{{"name", " Time Ágil "}, {"localPath", "/home/ana/vault"}});
  ASSERT_TRUE(created) << created.error().message();
  EXPECT_EQ((*created)["name"], "Time Ágil");
  // The space and the accented letter together become a single hyphen, and the letter is not
  // turned into a plain one.
  EXPECT_EQ((*created)["slug"], "time-gil");
  // The answer has the fields at the top level and again under "workspace"; both must name the
  // same workspace.
  EXPECT_EQ((*created)["workspace"]["id"], (*created)["id"]);
  EXPECT_EQ((*created)["role"], "owner");
  auto listed = service_->ListWorkspaces(ana.caller);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].role, "owner");
  EXPECT_EQ((*listed)[0].local_path, "/home/ana/vault");
  // The name is trimmed before it is checked, so blanks alone count as empty.
  EXPECT_EQ(StatusOfResult(service_->CreateWorkspace(ana.caller, Json{{"name", "  "}})), 400);
  EXPECT_EQ(StatusOfResult(service_->CreateWorkspace(ana.caller, Json{{"name", Json::array()}})), 400);
}

TEST_P(WorkspacesTest, MembersSeeTheWorkspaceWithTheirOwnRoleAndNotTheOwnersFolder) {
  SignedIn ana = Register("ana");
  SignedIn bia = Register("bia");
  auto created = service_->CreateWorkspace(ana.caller, Json{{"name", "T"}, {"localPath", "/home/ana/vault"}});
  ASSERT_TRUE(created);
  std::string workspace = (*created)["id"];
  // "reader" is accepted as another word for the viewer role, and the listing below gives it back
  // as "viewer".
  Join(ana, workspace, bia, "reader");
  auto listed = service_->ListWorkspaces(bia.caller);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].role, "viewer");
  // The folder belongs to the owner's machine, so another member gets an empty one.
  EXPECT_EQ((*listed)[0].local_path, "");
  EXPECT_EQ((*listed)[0].members_count, 2);
}

TEST_P(WorkspacesTest, InvitesAreSingleUseBoundToTheirEmailAndExpire) {
  SignedIn ana = Register("ana");
  SignedIn bia = Register("bia");
  SignedIn caio = Register("caio");
  std::string workspace = CreateWorkspace(ana);
  // The address differs from Bia's only in case and still matches when she accepts. An empty role
  // falls back to contributor.
  auto invite = service_->InviteMember(ana.caller, workspace, Json{{"email", "BIA@example.com"}, {"role", ""}});
  ASSERT_TRUE(invite) << invite.error().message();
  EXPECT_EQ(invite->role, "contributor");
  EXPECT_EQ(invite->status, "pending");
  EXPECT_EQ(invite->token.size(), 64u);

  // A refusal does not use the invite up: Bia accepts the same token next.
  EXPECT_EQ(StatusOfResult(service_->AcceptInvite(caio.caller, Json{{"token", invite->token}})), 403);
  // Blanks around a pasted token are ignored.
  auto accepted = service_->AcceptInvite(bia.caller, Json{{"token", " " + invite->token + " "}});
  ASSERT_TRUE(accepted) << accepted.error().message();
  EXPECT_EQ((*accepted)["workspaceId"], workspace);
  EXPECT_EQ(StatusOfResult(service_->AcceptInvite(bia.caller, Json{{"token", invite->token}})), 409);

  auto late = service_->InviteMember(ana.caller, workspace, Json{{"email", caio.email}, {"role", "viewer"}});
  ASSERT_TRUE(late);
  // That is 169 hours, one past seven days. Callers are passed in directly, so no login has to
  // outlive the jump.
  Advance(std::chrono::hours(24 * 7 + 1));
  EXPECT_EQ(StatusOfResult(service_->AcceptInvite(caio.caller, Json{{"token", late->token}})), 409);
  // An unknown token gives 404 and an empty one 400, unlike the expired one, which is known and
  // gives 409.
  EXPECT_EQ(StatusOfResult(service_->AcceptInvite(caio.caller, Json{{"token", "nada"}})), 404);
  EXPECT_EQ(StatusOfResult(service_->AcceptInvite(caio.caller, Json{{"token", ""}})), 400);
  // Ownership cannot be handed out by invite, and the next line shows that a current member cannot
  // be invited again.
  EXPECT_EQ(StatusOfResult(service_->InviteMember(ana.caller, workspace, Json{{"email", caio.email}, {"role", "owner"}})), 400);
  EXPECT_EQ(StatusOfResult(service_->InviteMember(ana.caller, workspace, Json{{"email", bia.email}, {"role", "viewer"}})), 409);
}

TEST_P(WorkspacesTest, RolesDecideWhoManagesMembers) {
  SignedIn ana = Register("ana");
  SignedIn admin = Register("admin");
  SignedIn colab = Register("colab");
  SignedIn leitor = Register("leitor");
  std::string workspace = CreateWorkspace(ana);
  Join(ana, workspace, admin, "admin");
  // The admin brings in the next two, which shows that managing members is not kept to the owner.
  Join(admin, workspace, colab, "contributor");
  Join(admin, workspace, leitor, "viewer");
  auto members = service_->ListMembers(leitor.caller, workspace);
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 4u);
  // Role changes and removals take the membership's id, not the user's. The list is a copy taken
  // while all four were members, so ids can still be looked up after someone leaves; an unknown
  // user gives an empty string.
  auto id_of = [&](const SignedIn& who) {
    for (const auto& member : *members) {
      if (member.user_id == who.caller.user_id) return member.id;
    }
    return std::string();
  };
  Json to_viewer{{"role", "viewer"}};
  // The refusals come first, while the four roles are still as they were set up.
  EXPECT_EQ(StatusOfResult(service_->UpdateMemberRole(colab.caller, workspace, id_of(leitor), Json{{"role", "admin"}})), 403);
  EXPECT_EQ(StatusOfResult(service_->InviteMember(colab.caller, workspace, Json{{"email", "x@example.com"}})), 403);
  // An admin manages other members but can neither demote nor remove the owner, nor delete the
  // workspace.
  EXPECT_EQ(StatusOfResult(service_->UpdateMemberRole(admin.caller, workspace, id_of(ana), to_viewer)), 403);
  EXPECT_EQ(StatusOfResult(service_->RemoveMember(admin.caller, workspace, id_of(ana))), 403);
  EXPECT_EQ(StatusOfResult(service_->RemoveMember(colab.caller, workspace, id_of(leitor))), 403);
  EXPECT_EQ(StatusOfResult(service_->DeleteWorkspace(admin.caller, workspace)), 403);
  auto updated = service_->UpdateMemberRole(admin.caller, workspace, id_of(colab), to_viewer);
  ASSERT_TRUE(updated) << updated.error().message();
  EXPECT_EQ(updated->role, "viewer");
  EXPECT_EQ(updated->user->email, colab.email);
  // Anyone but the owner may leave.
  EXPECT_TRUE(service_->RemoveMember(leitor.caller, workspace, id_of(leitor)));
  // Once out, the former member gets 404 and not 403, the same answer as for a workspace that does
  // not exist.
  EXPECT_EQ(StatusOfResult(service_->ListMembers(leitor.caller, workspace)), 404);
  EXPECT_EQ(StatusOfResult(service_->UpdateMemberRole(admin.caller, workspace, "mem_x", to_viewer)), 404);
  EXPECT_TRUE(service_->DeleteWorkspace(ana.caller, workspace));
  // After deletion even the former owner finds nothing.
  EXPECT_EQ(StatusOfResult(service_->ListFiles(ana.caller, workspace)), 404);
}

// User B tries every operation on user A's workspace: refused every time,
// with 403 or 404 only, and A's workspace is as it was.
TEST_P(WorkspacesTest, AnOutsiderReachesNothingOfAnotherTeam) {
  SignedIn ana = Register("ana");
  SignedIn mallory = Register("mallory");
  std::string workspace = CreateWorkspace(ana);
  ASSERT_TRUE(service_->Push(ana.caller, workspace, PushBody(0, Json::array({PushFile("a.md", "segredo")}))));
  auto members = service_->ListMembers(ana.caller, workspace);
  ASSERT_TRUE(members);
  // Ana is the only member so far, so the first entry is hers.
  std::string owner_member = (*members)[0].id;
  // A pending invite for someone else: the outsider will hold a real token that is bound to
  // another address.
  auto invite = service_->InviteMember(ana.caller, workspace, Json{{"email", "bia@example.com"}});
  ASSERT_TRUE(invite);

  const Caller& b = mallory.caller;
  // The calls run in the order listed, and their statuses are judged only afterwards, so a wrong
  // answer early on does not keep the later operations from being tried.
  std::vector<std::pair<std::string, int>> outcomes = {
      {"files", StatusOfResult(service_->ListFiles(b, workspace))},
      {"logs", StatusOfResult(service_->ListSyncLogs(b, workspace))},
      {"members", StatusOfResult(service_->ListMembers(b, workspace))},
      {"pull", StatusOfResult(service_->Pull(b, workspace, "0"))},
      {"push", StatusOfResult(service_->Push(b, workspace, PushBody(1, Json::array({PushFile("a.md", "meu")}))))},
      {"invite", StatusOfResult(service_->InviteMember(b, workspace, Json{{"email", mallory.email}, {"role", "admin"}}))},
      {"role", StatusOfResult(service_->UpdateMemberRole(b, workspace, owner_member, Json{{"role", "viewer"}}))},
      {"remove", StatusOfResult(service_->RemoveMember(b, workspace, owner_member))},
      {"delete", StatusOfResult(service_->DeleteWorkspace(b, workspace))},
      {"accept", StatusOfResult(service_->AcceptInvite(b, Json{{"token", invite->token}}))},
      // Bodies the service would refuse: the outsider is told 403/404 first.
      {"bad push", StatusOfResult(service_->Push(b, workspace, PushBody(1, Json::array({PushFile("../x", "x")}))))},
      {"bad invite", StatusOfResult(service_->InviteMember(b, workspace, Json{{"email", "?"}, {"role", "rei"}}))},
      {"bad role", StatusOfResult(service_->UpdateMemberRole(b, workspace, owner_member, Json{{"role", "owner"}}))},
  };
  for (const auto& [operation, status] : outcomes) {
    EXPECT_TRUE(status == 403 || status == 404) << operation << " answered " << status;
  }
  auto listed = service_->ListWorkspaces(b);
  ASSERT_TRUE(listed);
  // An empty list shows that neither the invite nor the accept attempt made her a member.
  EXPECT_TRUE(listed->empty());
  auto pulled = service_->Pull(ana.caller, workspace, "0");
  ASSERT_TRUE(pulled);
  ASSERT_EQ(pulled->files.size(), 1u);
  EXPECT_EQ(pulled->files[0].content, "segredo");
  auto after = service_->ListMembers(ana.caller, workspace);
  ASSERT_TRUE(after);
  // Still only Ana: the pending invite does not count as a member, and she was not removed.
  EXPECT_EQ(after->size(), 1u);
}

}  // namespace
}  // namespace zelvo::cloud_service::testing
