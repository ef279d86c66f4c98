// Members and invites of a workspace.
#include "cloud_service/input_rules.hpp"
#include "cloud_service/request_body.hpp"
#include "cloud_service/service.hpp"
#include "cloud_service/service_error.hpp"
#include "cloud_service/service_queries.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cloud_service {
namespace {

// MemberFromRow reads these columns by position, so both must change together. The text ends in a
// WHERE on the workspace, which callers extend with AND or ORDER BY; its one placeholder is the
// first parameter.
constexpr std::string_view kMemberColumns =
    "SELECT m.id, m.workspace_id, m.user_id, m.role, u.name, u.email, m.created_at, m.updated_at"
    " FROM members m JOIN users u ON u.id = m.user_id WHERE m.workspace_id = ?";

// The user's id, name and e-mail are filled in twice, at the top level and in the nested user, and
// must stay equal.
cloud::WorkspaceMember MemberFromRow(const SqlRow& row) {
  cloud::WorkspaceMember member;
  member.id = row.Text(0);
  member.workspace_id = row.Text(1);
  member.user_id = row.Text(2);
  member.role = row.Text(3);
  member.name = row.Text(4);
  member.email = row.Text(5);
  member.user = cloud::User{row.Text(2), row.Text(4), row.Text(5)};
  member.created_at = row.Text(6);
  member.updated_at = row.Text(7);
  return member;
}

Error MemberNotFound() { return ServiceError(404, "Membro não encontrado neste Workspace."); }

Error ManagersOnly() {
  return ServiceError(403, "Apenas o proprietário e os administradores gerenciam os membros do Workspace.");
}

// A missing choice means contributor: "  " gives that role, while a name AssignableRole does not
// accept is a 400. UpdateMemberRole has no such default and passes the text on as it came.
Result<Role> InvitedRole(const std::string& name) {
  if (utils::IsBlank(name)) return Role::kContributor;
  std::optional<Role> role = AssignableRole(name);
  if (!role) return Fail(ServiceError(400, "papel inválido: use admin, contributor ou viewer"));
  return *role;
}

}  // namespace

// Matches on the workspace as well as the member, so a member id from another workspace comes back
// empty, just like an unknown one.
Result<std::optional<cloud::WorkspaceMember>> MemberByID(Connection& connection, std::string_view workspace_id,
                                                         std::string_view member_id) {
  std::optional<SqlRow> row = ZELVO_TRY(connection.QueryOne(std::string(kMemberColumns) + " AND m.id = ?",
                                                            {std::string(workspace_id), std::string(member_id)}));
  if (!row) return std::optional<cloud::WorkspaceMember>();
  return std::optional<cloud::WorkspaceMember>(MemberFromRow(*row));
}

Result<cloud::WorkspaceInvite> Service::InviteMember(const Caller& caller, std::string_view workspace_id,
                                                     const utils::Json& body) {
  // Just the failure matters here; the membership is dropped. An outsider is stopped before the
  // body is read, but a member without the right to invite who sends a bad e-mail hears about the
  // e-mail first.
  ZELVO_TRY(RequireMemberFirst(caller, workspace_id));
  std::string email = ZELVO_TRY(NormalizedEmail(ZELVO_TRY(TextMember(body, "email"))));
  Role role = ZELVO_TRY(InvitedRole(ZELVO_TRY(TextMember(body, "role"))));
  cloud::WorkspaceInvite invite;
  ZELVO_TRY(store_.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    // Read again inside the write, because the caller may have been removed or given another role
    // since the first check. The right to manage members is judged on this fresh role.
    Membership membership = ZELVO_TRY(RequireMember(connection, caller, workspace_id));
    if (!CanManageMembers(membership.role)) return Fail(ManagersOnly());
    std::optional<SqlRow> already = ZELVO_TRY(connection.QueryOne(
        "SELECT m.id FROM members m JOIN users u ON u.id = m.user_id WHERE m.workspace_id = ? AND u.email = ?",
        {std::string(workspace_id), email}));
    if (already) return Fail(ServiceError(409, "Esta pessoa já é membro do Workspace."));
    // The plain token leaves in the returned invite and the row keeps its digest, so a lost token
    // cannot be looked up; a new invite is needed.
    std::string token = NewToken();
    std::string now = NowText();
    invite = cloud::WorkspaceInvite{NewID("inv"), std::string(workspace_id), email, std::string(RoleName(role)),
                                    token, "pending", now, now};
    // expires_at is a number of seconds, unlike the text times beside it, because AcceptInvite
    // compares it with NowSeconds. The default lifetime adds 7 * 24 * 3600 = 604800.
    ZELVO_TRY(connection.Execute(
        "INSERT INTO invites (id, workspace_id, email, role, token_hash, status, expires_at, invited_by, created_at,"
        " updated_at) VALUES (?, ?, ?, ?, ?, 'pending', ?, ?, ?, ?)",
        {invite.id, invite.workspace_id, email, invite.role, TokenDigest(token),
         NowSeconds() + options_.invite_lifetime.count(), caller.user_id, now, now}));
    return {};
  }));
  return invite;
}

// Turns a pending invite into a membership in one write transaction, so a failure at a later step
// does not leave the invite used up with no member to show for it. The token finds the invite, but
// the caller's own e-mail must match it too.
Result<utils::OrderedJson> Service::AcceptInvite(const Caller& caller, const utils::Json& body) {
  std::string token(utils::TrimSpace(ZELVO_TRY(TextMember(body, "token"))));
  if (token.empty()) return Fail(ServiceError(400, "token do convite obrigatório"));
  // Too long to be looked up, and answered the same way as a token that is not found.
  if (token.size() > 256) return Fail(ServiceError(404, "Convite não encontrado."));
  utils::OrderedJson answer;
  ZELVO_TRY(store_.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    std::optional<SqlRow> invite = ZELVO_TRY(connection.QueryOne(
        std::string("SELECT id, workspace_id, email, role, status, expires_at FROM invites WHERE token_hash = ?") +
            std::string(store_.ForUpdate()),
        {TokenDigest(token)}));
    if (!invite) return Fail(ServiceError(404, "Convite não encontrado."));
    if (invite->Text(4) != "pending") return Fail(ServiceError(409, "Este convite já foi utilizado."));
    // An invite that expires at 1000 is already refused at 1000; the last second it works is 999.
    if (invite->Integer(5) <= NowSeconds()) return Fail(ServiceError(409, "Este convite expirou; peça um novo."));
    std::optional<SqlRow> user =
        ZELVO_TRY(connection.QueryOne("SELECT email FROM users WHERE id = ?", {caller.user_id}));
    // A plain comparison is enough because InviteMember and Register both pass the e-mail through
    // NormalizedEmail before storing it. A caller whose user row is gone gets the same refusal.
    if (!user || user->Text(0) != invite->Text(2)) {
      return Fail(ServiceError(403, "Este convite foi enviado para outro e-mail."));
    }
    const std::string& workspace_id = invite->Text(1);
    std::optional<SqlRow> member = ZELVO_TRY(connection.QueryOne(
        "SELECT id FROM members WHERE workspace_id = ? AND user_id = ?", {workspace_id, caller.user_id}));
    // Refused before the invite is touched, so it stays pending.
    if (member) return Fail(ServiceError(409, "Você já é membro deste Workspace."));
    std::string now = NowText();
    // The status test in the WHERE makes the row count the final word: if two requests both read
    // the invite as pending, the first changes one row and goes on, the second changes none and
    // gets 409 before it can insert a member.
    long long used = ZELVO_TRY(connection.Execute(
        "UPDATE invites SET status = 'accepted', updated_at = ? WHERE id = ? AND status = 'pending'",
        {now, invite->Text(0)}));
    if (used != 1) return Fail(ServiceError(409, "Este convite já foi utilizado."));
    // The role comes from the invite row, not from the request, so the person accepting cannot
    // choose a higher one.
    ZELVO_TRY(connection.Execute(
        "INSERT INTO members (id, workspace_id, user_id, role, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
        {NewID("mem"), workspace_id, caller.user_id, invite->Text(3), now, now}));
    // Read after the insert and in the same transaction, so the new membership is there to be
    // found. If nothing comes back, the answer simply lacks the workspace member.
    std::optional<cloud::Workspace> workspace = ZELVO_TRY(WorkspaceForUser(connection, caller.user_id, workspace_id));
    answer = utils::OrderedJson::object();
    answer["workspaceId"] = workspace_id;
    answer["role"] = invite->Text(3);
    answer["status"] = "accepted";
    if (workspace) answer["workspace"] = *workspace;
    return {};
  }));
  return answer;
}

// Membership is enough, whatever the role. The check and the list share one transaction, and the
// id breaks ties between members created at the same time, so the order stays stable.
Result<std::vector<cloud::WorkspaceMember>> Service::ListMembers(const Caller& caller,
                                                                 std::string_view workspace_id) {
  std::vector<cloud::WorkspaceMember> members;
  ZELVO_TRY(store_.Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    members.clear();
    ZELVO_TRY(RequireMember(connection, caller, workspace_id));
    std::vector<SqlRow> rows = ZELVO_TRY(
        connection.Query(std::string(kMemberColumns) + " ORDER BY m.created_at, m.id", {std::string(workspace_id)}));
    for (const SqlRow& row : rows) members.push_back(MemberFromRow(row));
    return {};
  }));
  return members;
}

// Checks run from the cheapest to the final: membership, then the role text, then rights and
// target inside the write. An admin may change another admin or itself; the owner's row alone is
// protected.
Result<cloud::WorkspaceMember> Service::UpdateMemberRole(const Caller& caller, std::string_view workspace_id,
                                                         std::string_view member_id, const utils::Json& body) {
  ZELVO_TRY(RequireMemberFirst(caller, workspace_id));
  std::string role_text = ZELVO_TRY(TextMember(body, "role"));
  std::optional<Role> role = AssignableRole(role_text);
  if (!role) return Fail(ServiceError(400, "papel inválido: use admin, contributor ou viewer"));
  cloud::WorkspaceMember updated;
  ZELVO_TRY(store_.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    Membership membership = ZELVO_TRY(RequireMember(connection, caller, workspace_id));
    if (!CanManageMembers(membership.role)) return Fail(ManagersOnly());
    std::optional<cloud::WorkspaceMember> target = ZELVO_TRY(MemberByID(connection, workspace_id, member_id));
    if (!target) return Fail(MemberNotFound());
    // Together with the same test in RemoveMember, this keeps a workspace from losing its owner
    // through member operations.
    if (target->role == "owner") return Fail(ServiceError(403, "O papel do proprietário não pode ser alterado."));
    ZELVO_TRY(connection.Execute("UPDATE members SET role = ?, updated_at = ? WHERE id = ? AND workspace_id = ?",
                                 {std::string(RoleName(*role)), NowText(), std::string(member_id),
                                  std::string(workspace_id)}));
    // Read back so that the answer carries the stored role and the new updated_at, not the values
    // from before the change.
    target = ZELVO_TRY(MemberByID(connection, workspace_id, member_id));
    if (!target) return Fail(MemberNotFound());
    updated = *target;
    return {};
  }));
  return updated;
}

// There is no body to guard, so the membership is checked once, inside the write. A missing target
// is reported before rights are judged, so a viewer naming an unknown member gets 404, not 403.
Result<utils::OrderedJson> Service::RemoveMember(const Caller& caller, std::string_view workspace_id,
                                                 std::string_view member_id) {
  ZELVO_TRY(store_.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    Membership membership = ZELVO_TRY(RequireMember(connection, caller, workspace_id));
    std::optional<cloud::WorkspaceMember> target = ZELVO_TRY(MemberByID(connection, workspace_id, member_id));
    if (!target) return Fail(MemberNotFound());
    // Comes before the test for leaving, so the owner cannot leave either.
    if (target->role == "owner") return Fail(ServiceError(403, "O proprietário não pode ser removido do Workspace."));
    // Compares user ids, because member_id names the membership and not the person. Someone
    // leaving needs no managing right, so a viewer can remove itself but nobody else.
    bool leaving = target->user_id == caller.user_id;
    if (!leaving && !CanManageMembers(membership.role)) return Fail(ManagersOnly());
    ZELVO_TRY(connection.Execute("DELETE FROM members WHERE id = ? AND workspace_id = ?",
                                 {std::string(member_id), std::string(workspace_id)}));
    return {};
  }));
  return utils::OrderedJson{{"ok", true}, {"id", std::string(member_id)}};
}

}  // namespace zelvo::cloud_service
