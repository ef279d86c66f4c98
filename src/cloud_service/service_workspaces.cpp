// Workspaces: listing, creation, deletion.
#include "cloud_service/input_rules.hpp"
#include "cloud_service/request_body.hpp"
#include "cloud_service/service.hpp"
#include "cloud_service/service_error.hpp"
#include "cloud_service/service_queries.hpp"

namespace zelvo::cloud_service {
namespace {

// The join with members hides workspaces the user does not belong to and supplies that user's own
// role. The text ends inside the WHERE clause, so callers can append a further condition or an
// ORDER BY, and the user id must be the first value bound. WorkspaceFromRow reads these columns by
// position.
constexpr std::string_view kWorkspaceColumns =
    "SELECT w.id, w.name, w.slug, w.owner_id, m.role, w.local_path, w.created_at, w.updated_at,"
    " (SELECT COUNT(*) FROM members c WHERE c.workspace_id = w.id),"
    " (SELECT COUNT(*) FROM files f WHERE f.workspace_id = w.id)"
    " FROM workspaces w JOIN members m ON m.workspace_id = w.id WHERE m.user_id = ?";

cloud::Workspace WorkspaceFromRow(const SqlRow& row) {
  cloud::Workspace workspace;
  workspace.id = row.Text(0);
  workspace.name = row.Text(1);
  workspace.slug = row.Text(2);
  workspace.owner_id = row.Text(3);
  workspace.role = row.Text(4);
  // The folder is the owner's own path on their machine: nobody else's.
  if (workspace.role == "owner") workspace.local_path = row.Text(5);
  workspace.created_at = row.Text(6);
  workspace.updated_at = row.Text(7);
  workspace.members_count = row.Integer(8);
  workspace.files_count = row.Integer(9);
  return workspace;
}

}  // namespace

// The caller's view of one workspace (used by creation and invites).
Result<std::optional<cloud::Workspace>> WorkspaceForUser(Connection& connection, const std::string& user_id,
                                                         std::string_view workspace_id) {
  // An unknown workspace and one the user is not a member of both give no row, so callers cannot
  // tell them apart.
  std::optional<SqlRow> row = ZELVO_TRY(connection.QueryOne(std::string(kWorkspaceColumns) + " AND w.id = ?",
                                                            {user_id, std::string(workspace_id)}));
  if (!row) return std::optional<cloud::Workspace>();
  return std::optional<cloud::Workspace>(WorkspaceFromRow(*row));
}

Result<std::vector<cloud::Workspace>> Service::ListWorkspaces(const Caller& caller) {
  std::vector<cloud::Workspace> workspaces;
  ZELVO_TRY(store_.Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    // A repeated run of the transaction must not add the rows a second time.
    workspaces.clear();
    std::vector<SqlRow> rows = ZELVO_TRY(
        connection.Query(std::string(kWorkspaceColumns) + " ORDER BY w.created_at, w.id", {caller.user_id}));
    for (const SqlRow& row : rows) workspaces.push_back(WorkspaceFromRow(row));
    return {};
  }));
  return workspaces;
}

// Creates the workspace with the caller as its owner and first member, then answers with the
// record as that caller sees it.
Result<utils::OrderedJson> Service::CreateWorkspace(const Caller& caller, const utils::Json& body) {
  std::string name = ZELVO_TRY(CleanLabel(ZELVO_TRY(TextMember(body, "name")), "nome do Workspace", 200));
  std::string slug_text = ZELVO_TRY(CleanLabel(ZELVO_TRY(TextMember(body, "slug")), "slug", 200, true));
  std::string local_path =
      ZELVO_TRY(CleanLabel(ZELVO_TRY(TextMember(body, "localPath")), "pasta local", 4096, true));
  // An empty slug is derived from the cleaned name instead.
  std::string slug = Slugify(slug_text.empty() ? name : slug_text);
  std::optional<cloud::Workspace> created;
  ZELVO_TRY(store_.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    std::string id = NewID("ws");
    std::string now = NowText();
    // Revision 0 means nothing was pushed yet; the first accepted push makes it 1.
    ZELVO_TRY(connection.Execute(
        "INSERT INTO workspaces (id, name, slug, owner_id, local_path, revision, created_at, updated_at)"
        " VALUES (?, ?, ?, ?, ?, 0, ?, ?)",
        {id, name, slug, caller.user_id, local_path, now, now}));
    // Access goes through members, not owner_id: without this row the read below would find
    // nothing. Sharing the transaction keeps a workspace from existing without its owner's
    // membership.
    ZELVO_TRY(connection.Execute(
        "INSERT INTO members (id, workspace_id, user_id, role, created_at, updated_at) VALUES (?, ?, ?, 'owner', ?, ?)",
        {NewID("mem"), id, caller.user_id, now, now}));
    // Read back through the common query inside the same transaction, so the record has the same
    // shape as in a listing, with one member and no files.
    created = ZELVO_TRY(WorkspaceForUser(connection, caller.user_id, id));
    return {};
  }));
  if (!created) return Fail(ServiceError(500, "Workspace criado, mas não encontrado."));
  // Both forms the client reads: the record at the top level and under
  // "workspace".
  utils::OrderedJson answer = *created;
  answer["workspace"] = *created;
  return answer;
}

// Removes a workspace and its dependent rows in one transaction, so a failure halfway leaves
// everything in place.
Result<utils::OrderedJson> Service::DeleteWorkspace(const Caller& caller, std::string_view workspace_id) {
  ZELVO_TRY(store_.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    Membership membership = ZELVO_TRY(RequireMember(connection, caller, workspace_id));
    if (!CanDeleteWorkspace(membership.role)) {
      return Fail(ServiceError(403, "Apenas o proprietário pode excluir o Workspace."));
    }
    std::string id(workspace_id);
    // Rows that refer to the workspace go before the workspace itself, the order a foreign key
    // asks for. A table name cannot be bound to a "?", so it is pasted in, which is acceptable
    // only because the names come from this fixed list. A new table keyed by workspace_id belongs
    // here too.
    for (std::string_view table : {"files", "sync_logs", "invites", "members"}) {
      ZELVO_TRY(connection.Execute("DELETE FROM " + std::string(table) + " WHERE workspace_id = ?", {id}));
    }
    ZELVO_TRY(connection.Execute("DELETE FROM workspaces WHERE id = ?", {id}));
    return {};
  }));
  return utils::OrderedJson{{"ok", true}, {"id", std::string(workspace_id)}};
}

}  // namespace zelvo::cloud_service
