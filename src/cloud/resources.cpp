// The workspace, synchronisation and cloud-agent resources: each one
// authenticated exchange.
#include "cloud/client.hpp"
#include "cloud/path_escape.hpp"
#include "cloud/text.hpp"

namespace zelvo::cloud {
namespace {

// Only the identifier is checked and encoded; `rest` is appended as it stands, so callers must
// encode any variable part of it themselves. "abc" with "/files" gives "/workspaces/abc/files".
Result<std::string> WorkspacePath(std::string_view workspace_id, std::string_view rest = {}) {
  return "/workspaces/" + ZELVO_TRY(IdentifierSegment(workspace_id, "workspace")) + std::string(rest);
}

// The member is encoded here because WorkspacePath leaves `rest` alone. It is also checked first,
// so its error is the one returned when both identifiers are bad.
Result<std::string> MemberPath(std::string_view workspace_id, std::string_view member_id) {
  const std::string member = ZELVO_TRY(IdentifierSegment(member_id, "membro"));
  return WorkspacePath(workspace_id, "/members/" + member);
}

// Runs one authenticated call and hands back its decoded answer; a path
// that could not be built is the call's error, before any request.
template <class T>
Result<T> Call(const Client& client, const Context& ctx, Session& session, std::string_view method,
               const Result<std::string>& path, const Body& body = std::nullopt) {
  // Taking the path as a Result lets the methods below pass WorkspacePath(...) straight in, with
  // this as the single place that checks it.
  if (!path) return Fail(path.error());
  // T appears only in the return type, so each caller has to name it. The answer starts out empty,
  // as the decoders leave absent members untouched, and a failed call returns before it is handed
  // back.
  T answer{};
  ZELVO_TRY(client.DoAuthed(ctx, method, *path, body, session, answer));
  return answer;
}

// The slug stays one segment whatever it contains: "a/b" gives "/cloud-agents/a%2Fb".
Result<std::string> AgentPath(std::string_view slug) {
  return "/cloud-agents/" + ZELVO_TRY(IdentifierSegment(slug, "agente"));
}

}  // namespace

Result<std::vector<Workspace>> Client::ListWorkspaces(const Context& ctx, Session& session) const {
  return Call<std::vector<Workspace>>(*this, ctx, session, "GET", "/workspaces");
}

Result<utils::Json> Client::CreateWorkspaceWithPath(const Context& ctx, Session& session, std::string_view name,
                                                    std::string_view slug, std::string_view local_path) const {
  // The inner braces matter: a list of pairs that each begin with a text becomes a JSON object,
  // whereas a single pair of braces would make an array of two texts. The name is written even
  // when trimming leaves nothing of it, while the two optional members are left out when blank.
  utils::OrderedJson body{{"name", TrimSpace(name)}};
  if (!IsBlank(slug)) body["slug"] = TrimSpace(slug);
  if (!IsBlank(local_path)) body["localPath"] = TrimSpace(local_path);
  return Call<utils::Json>(*this, ctx, session, "POST", "/workspaces", body);
}

Result<utils::Json> Client::CreateWorkspace(const Context& ctx, Session& session, std::string_view name,
                                            std::string_view slug) const {
  return CreateWorkspaceWithPath(ctx, session, name, slug, "");
}

Result<WorkspaceInvite> Client::InviteWorkspaceMember(const Context& ctx, Session& session,
                                                      std::string_view workspace_id, std::string_view email,
                                                      std::string_view role) const {
  utils::OrderedJson body{{"email", TrimSpace(email)}, {"role", TrimSpace(role)}};
  return Call<WorkspaceInvite>(*this, ctx, session, "POST", WorkspacePath(workspace_id, "/invites"), body);
}

Result<utils::Json> Client::AcceptWorkspaceInvite(const Context& ctx, Session& session, std::string_view token) const {
  // The token travels in the body because SendHTTP quotes the request's address in its error
  // texts, where a token placed in the path would show up.
  utils::OrderedJson body{{"token", TrimSpace(token)}};
  return Call<utils::Json>(*this, ctx, session, "POST", "/workspaces/invites/accept", body);
}

Result<std::vector<WorkspaceMember>> Client::ListWorkspaceMembers(const Context& ctx, Session& session,
                                                                  std::string_view workspace_id) const {
  return Call<std::vector<WorkspaceMember>>(*this, ctx, session, "GET", WorkspacePath(workspace_id, "/members"));
}

Result<WorkspaceMember> Client::UpdateWorkspaceMemberRole(const Context& ctx, Session& session,
                                                          std::string_view workspace_id, std::string_view member_id,
                                                          std::string_view role) const {
  utils::OrderedJson body{{"role", TrimSpace(role)}};
  return Call<WorkspaceMember>(*this, ctx, session, "PATCH", MemberPath(workspace_id, member_id), body);
}

Result<utils::Json> Client::RemoveWorkspaceMember(const Context& ctx, Session& session, std::string_view workspace_id,
                                                  std::string_view member_id) const {
  // With utils::Json as the answer type, DecodeValue accepts any object, turns null into an empty
  // one and refuses lists and plain values.
  return Call<utils::Json>(*this, ctx, session, "DELETE", MemberPath(workspace_id, member_id));
}

Result<utils::Json> Client::DeleteWorkspace(const Context& ctx, Session& session, std::string_view workspace_id) const {
  // Without `rest` the path ends at the identifier and names the workspace itself.
  // IdentifierSegment's refusal of an empty identifier matters most here, as the DELETE would
  // otherwise go to "/workspaces/".
  return Call<utils::Json>(*this, ctx, session, "DELETE", WorkspacePath(workspace_id));
}

Result<std::vector<WorkspaceFile>> Client::ListWorkspaceFiles(const Context& ctx, Session& session,
                                                              std::string_view workspace_id) const {
  return Call<std::vector<WorkspaceFile>>(*this, ctx, session, "GET", WorkspacePath(workspace_id, "/files"));
}

Result<std::vector<WorkspaceSyncLog>> Client::ListWorkspaceSyncLogs(const Context& ctx, Session& session,
                                                                    std::string_view workspace_id) const {
  return Call<std::vector<WorkspaceSyncLog>>(*this, ctx, session, "GET", WorkspacePath(workspace_id, "/sync/logs"));
}

Result<WorkspacePullResult> Client::PullWorkspaceFiles(const Context& ctx, Session& session,
                                                       std::string_view workspace_id, long long since_revision) const {
  // The query has to go in through `rest`; encoded as part of the identifier, its "?" would become
  // "%3F". Revision 42 of workspace "abc" gives "/workspaces/abc/sync/pull?sinceRevision=42".
  const Result<std::string> path =
      WorkspacePath(workspace_id, "/sync/pull?sinceRevision=" + EscapeQueryValue(std::to_string(since_revision)));
  return Call<WorkspacePullResult>(*this, ctx, session, "GET", path);
}

Result<WorkspacePushResult> Client::PushWorkspaceFiles(const Context& ctx, Session& session,
                                                       std::string_view workspace_id,
                                                       const WorkspacePushInput& input) const {
  // The input is converted to JSON before Call runs, so the whole push is held in memory as one
  // body, even when the path turns out to be refused.
  return Call<WorkspacePushResult>(*this, ctx, session, "POST", WorkspacePath(workspace_id, "/sync/push"),
                                   utils::OrderedJson(input));
}

Result<std::vector<CloudAgentSummary>> Client::ListCloudAgents(const Context& ctx, Session& session) const {
  // Members that CloudAgentSummary does not know are ignored in decoding, and a null list gives an
  // empty vector, not an error.
  return Call<std::vector<CloudAgentSummary>>(*this, ctx, session, "GET", "/cloud-agents");
}

Result<CloudAgentDetail> Client::GetCloudAgent(const Context& ctx, Session& session, std::string_view slug) const {
  // An empty slug is refused by AgentPath; without that the request would go to "/cloud-agents/"
  // and no longer name a single agent.
  return Call<CloudAgentDetail>(*this, ctx, session, "GET", AgentPath(slug));
}

}  // namespace zelvo::cloud
