// The bridge's workspace routes: the user's cloud workspaces with their
// local folders, members, invites, files, sync logs, and the vault sync.
#include <sys/stat.h>

#include <vector>

#include "cloud/client.hpp"
#include "cloud/session_store.hpp"
#include "studio/answers.hpp"
#include "studio/engines.hpp"
#include "studio/local_paths.hpp"
#include "studio/received_path.hpp"
#include "studio/request_records.hpp"
#include "studio/resource_segments.hpp"
#include "studio/server.hpp"
#include "studio/setup/studio_setup.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::studio {
namespace {

// The stored login and a client for its service, shared by every workspace
// route; `done` tells that the route has already been answered.
struct CloudCall {
  cloud::Access access;
  // The session as it was read from the store, kept unchanged so that SaveIfChanged has something
  // to compare with.
  cloud::Session loaded;
  // The working copy handed to the client's calls; a token refresh shows up here.
  cloud::Session session;
  // Empty until OpenCloudCall knows the session's base URL; the routes dereference it without a
  // check.
  std::optional<cloud::Client> client;
  ContextPtr context = Context::Background();
  // Not owned, and null until OpenCloudCall sets it. SaveIfChanged uses it unchecked, so a
  // CloudCall built elsewhere must set it too.
  events::Emitter* events = nullptr;

  // Stores the session when a refresh changed it; a failure to store is
  // announced on the event stream (the next start will need a login).
  void SaveIfChanged() const {
    (void)cloud::SaveSessionIfChanged(access.environment, loaded, session, [this](const Error& reason) {
      // Only the event tells of the failure; the route's own answer stays as it is.
      events->Emit(events::Event{.kind = events::EventKind::kCloudSession,
                                 .step = "cloud",
                                 .target = "session",
                                 .message = cloud::UnsavedSessionWarning(reason),
                                 .status = events::EventStatus::kWarning,
                                 .level = events::EventLevel::kWarning});
    });
  }
};

// Returns nothing after it has written the error answer itself, so the caller must return at once
// and not write a second one.
std::optional<CloudCall> OpenCloudCall(http::Response& response, const cloud::Access& access, const ContextPtr& context,
                                       events::Emitter& events) {
  auto loaded = cloud::LoadSession(access.environment);
  if (!loaded) {
    // A missing login is the user's to mend and answers 401; a session that exists but cannot be
    // loaded answers 500.
    if (Is(loaded.error(), cloud::ErrNoSession)) {
      WriteError(response, 401, "login Zelvo Cloud obrigatório");
    } else {
      WriteError(response, 500, loaded.error().message());
    }
    return std::nullopt;
  }
  CloudCall call;
  call.access = access;
  call.events = &events;
  call.loaded = *loaded;
  call.session = *loaded;
  // The client talks to the service the stored session belongs to, not to an address from the
  // request.
  call.client.emplace(cloud::NewClient(access, loaded->base_url));
  call.context = context;
  return call;
}

// Expanded as a received path, existing and a directory; the result is
// absolute. Errors name the path as received.
Result<std::string> ValidateWorkspaceLocalPath(const edges::Environment& environment, const std::string& path) {
  std::string expanded = ZELVO_TRY(ExpandReceivedPath(environment, path));
  struct stat info {};
  // stat follows symbolic links, so a link to a directory passes the check below, while a dangling
  // link fails here.
  if (::stat(expanded.c_str(), &info) != 0) {
    return Fail(Errorf("stat {}: {}", utils::TrimSpace(path), utils::SystemReason(errno)));
  }
  if (!S_ISDIR(info.st_mode)) return Fail("pasta local do Workspace deve ser um diretório");
  return expanded;
}

// Reads a string from JSON of unknown shape. A value that is not an object, a missing key and a
// member of another type all give "", so `{"id": 7}` reads like no id at all. Found text is
// trimmed.
std::string StringMapValue(const utils::Json& object, const char* key) {
  if (!object.is_object()) return "";
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return "";
  return std::string(utils::TrimSpace(found->get<std::string>()));
}

// The created workspace in the service's answer: the answer itself, or its
// "workspace" member when the service wraps it, as `zelvo workspace create`
// reads it.
const utils::Json& CreatedWorkspace(const utils::Json& answer) {
  // `{"id": "w1"}` is returned itself, while `{"workspace": {"id": "w1"}}` gives the inner object.
  // The result refers into `answer`, which must outlive it.
  if (answer.is_object() && StringMapValue(answer, "id").empty()) {
    if (auto nested = answer.find("workspace"); nested != answer.end() && nested->is_object()) return *nested;
  }
  return answer;
}

// Fills in each workspace's folder from the project's own records. If they cannot be loaded they
// count as empty, so the list is still answered. A workspace without a record gets "", which also
// replaces whatever path the service sent.
void ApplyWorkspaceLocalPaths(const std::string& project_dir, std::vector<cloud::Workspace>& workspaces) {
  auto entries = LoadWorkspaceLocalPaths(project_dir).value_or(std::map<std::string, std::string>{});
  for (auto& workspace : workspaces) {
    auto found = entries.find(workspace.id);
    workspace.local_path = found != entries.end() ? std::string(utils::TrimSpace(found->second)) : "";
  }
}

// Common ending of the routes that only pass on a cloud result. The client call is written as an
// argument, so it has finished before this body runs. `call` must stay a reference: a copy could
// be taken before the call refreshed the session, and the new session would then not be stored.
template <class T>
void AnswerCloud(http::Response& response, const CloudCall& call, const Result<T>& result) {
  // Stored before the result is looked at, because a call may refresh the session and still fail.
  call.SaveIfChanged();
  if (!result) return WriteError(response, 502, result.error().message());
  WriteJSON(response, utils::OrderedJson(*result));
}

}  // namespace

// Lists workspaces on GET and creates one on POST. The login is checked first, so without a
// session even an unsupported method gets 401 rather than 405.
void Server::Workspaces(const http::Request& request, http::Response& response) {
  auto call = OpenCloudCall(response, CloudAccess(engine_edges), lifetime, emitter);
  if (!call) return;
  if (request.method == "GET") {
    auto listed = call->client->ListWorkspaces(*call->context, call->session);
    call->SaveIfChanged();
    if (!listed) return WriteError(response, 502, listed.error().message());
    // The folders are known on this machine only, so they are added after the service has
    // answered.
    ApplyWorkspaceLocalPaths(project_dir, *listed);
    return WriteJSON(response, utils::OrderedJson(*listed));
  }
  if (request.method != "POST") return WriteError(response, 405, "método inválido");

  auto body = DecodeBody<WorkspaceCreateRequest>(request.body);
  if (!body) return WriteError(response, 400, body.error().message());
  std::string folder;
  // The folder is optional but is checked before the service is called, so a bad path does not
  // leave a new workspace behind. When blank, `folder` stays empty and the local steps below are
  // skipped.
  if (!utils::IsBlank(body->local_path)) {
    auto validated = ValidateWorkspaceLocalPath(engine_edges.environment, body->local_path);
    if (!validated) return WriteError(response, 400, validated.error().message());
    folder = *validated;
  }
  auto created =
      call->client->CreateWorkspaceWithPath(*call->context, call->session, body->name, body->slug, folder);
  call->SaveIfChanged();
  if (!created) return WriteError(response, 502, created.error().message());
  utils::Json answer = *created;
  // The workspace already exists in the service from here on; the errors below concern only its
  // local folder.
  if (!folder.empty()) {
    const utils::Json& workspace = CreatedWorkspace(answer);
    // Copied out as strings, so they do not depend on `answer`, which is changed further down.
    const std::string id = StringMapValue(workspace, "id");
    const std::string name = StringMapValue(workspace, "name");
    if (auto saved = SaveWorkspaceLocalPath(project_dir, id, folder); !saved) {
      return WriteError(response, 500, saved.error().message());
    }
    if (auto bound = BindWorkspaceFolder(folder, id, name); !bound) {
      return WriteError(response, 400, bound.error().message());
    }
    // The key goes on the outer object even when the workspace is wrapped inside it. The check is
    // needed because a JSON array or string cannot take a key.
    if (answer.is_object()) answer["localPath"] = folder;
  }
  WriteJSON(response, answer);
}

// Settles which folder to sync, runs the engine to its end and only then reports. A path in the
// request takes precedence over the configured vault.
void Server::WorkspaceSync(const http::Request& request, http::Response& response) {
  auto body = DecodeBody<WorkspaceSyncRequest>(request.body);
  if (!body) return WriteError(response, 400, body.error().message());
  std::string vault_path;
  if (!utils::IsBlank(body->vault_path)) {
    // Checked like a workspace folder: it must exist and be a directory. The configured path in
    // the other branch goes to the engine without this check.
    auto validated = ValidateWorkspaceLocalPath(engine_edges.environment, body->vault_path);
    if (!validated) return WriteError(response, 400, validated.error().message());
    vault_path = *validated;
  } else {
    // The configured vault, never the default one in place of a damaged file.
    auto setup = setup::LoadStudioSetup(engine_edges.environment, project_dir);
    if (!setup) return WriteError(response, 400, setup.error().message());
    vault_path = setup->vault_path;
  }
  auto synced = SyncWorkspaceVault(lifetime, engine_edges, vault_path, body->workspace_id, body->dry_run);
  if (!synced) return WriteError(response, 502, synced.error().message());
  // Emitted once the whole sync has succeeded, in the order of the engine's entries, and before
  // the summary is answered. A failed sync emits none of them.
  for (const SyncEntry& entry : synced->events) {
    emitter.Emit(events::Event{.kind = events::EventKind::kWorkspaceSync,
                               .step = "workspace",
                               .target = entry.path,
                               .message = entry.message,
                               .status = entry.status,
                               .level = events::EventLevel::kInfo});
  }
  WriteJSON(response, synced->summary);
}

// Routes by the number of segments, the resource name and the method.
// `/api/workspaces/w1/members/m2` gives three segments: the id, "members" and the member. Each
// matching branch returns, so the last line is reached only when none fits.
void Server::WorkspaceResource(const http::Request& request, http::Response& response) {
  auto call = OpenCloudCall(response, CloudAccess(engine_edges), lifetime, emitter);
  if (!call) return;
  const std::vector<std::string> segments = ResourceSegments(request.target);
  // An empty list means that the raw target lacked the prefix.
  if (segments.empty() || segments.size() > 3) return WriteError(response, 404, "rota inválida");
  const auto id = SegmentValue(segments[0]);
  if (!id) return WriteError(response, 400, "workspace inválido");
  const std::string& method = request.method;
  // Empty for a target that names only the workspace, and compared as written, without unescaping.
  const std::string resource = segments.size() > 1 ? segments[1] : "";
  // Reads the third segment, so it may be called only in branches that have checked for three.
  // When it returns nothing, the 400 is already written and the branch just returns.
  auto member = [&]() -> std::optional<std::string> {
    auto value = SegmentValue(segments[2]);
    if (!value) WriteError(response, 400, "membro inválido");
    return value;
  };
  const cloud::Client& client = *call->client;
  const Context& ctx = *call->context;

  if (segments.size() == 2 && resource == "local-path" && method == "PATCH") {
    auto body = DecodeBody<WorkspaceLocalPathRequest>(request.body);
    if (!body) return WriteError(response, 400, body.error().message());
    // The local checks come first, so a wrong body or folder costs no call to the service.
    auto folder = ValidateWorkspaceLocalPath(engine_edges.environment, body->local_path);
    if (!folder) return WriteError(response, 400, folder.error().message());
    // The list shows whether this account can reach the workspace and supplies the name needed for
    // the binding. An id that is not in it gets 404, and no folder is recorded for it.
    auto listed = client.ListWorkspaces(ctx, call->session);
    call->SaveIfChanged();
    if (!listed) return WriteError(response, 502, listed.error().message());
    auto found = std::find_if(listed->begin(), listed->end(), [&](const cloud::Workspace& w) { return w.id == *id; });
    if (found == listed->end()) return WriteError(response, 404, "workspace não encontrado ou sem acesso");
    if (auto saved = SaveWorkspaceLocalPath(project_dir, *id, *folder); !saved) {
      return WriteError(response, 500, saved.error().message());
    }
    // The binding follows the saved record, and the event is emitted only when both have
    // succeeded.
    if (auto bound = BindWorkspaceFolder(*folder, *id, found->name); !bound) {
      return WriteError(response, 400, bound.error().message());
    }
    // Set by hand because the listed entry does not carry the folder just saved.
    found->local_path = *folder;
    emitter.Emit(events::Event{.kind = events::EventKind::kWorkspacePath,
                               .step = "workspace",
                               .target = *id,
                               .message = "Pasta local do Workspace atualizada.",
                               .status = events::EventStatus::kConfigured,
                               .level = events::EventLevel::kSuccess});
    return WriteJSON(response, utils::OrderedJson(*found));
  }
  if (segments.size() == 1 && method == "DELETE") {
    return AnswerCloud(response, *call, client.DeleteWorkspace(ctx, call->session, *id));
  }
  if (segments.size() == 2 && resource == "members" && method == "GET") {
    return AnswerCloud(response, *call, client.ListWorkspaceMembers(ctx, call->session, *id));
  }
  if (segments.size() == 3 && resource == "members" && method == "PATCH") {
    // The member is checked before the body, so when both are wrong the answer is about the
    // member.
    auto m = member();
    if (!m) return;
    auto body = DecodeBody<WorkspaceMemberRoleRequest>(request.body);
    if (!body) return WriteError(response, 400, body.error().message());
    return AnswerCloud(response, *call, client.UpdateWorkspaceMemberRole(ctx, call->session, *id, *m, body->role));
  }
  if (segments.size() == 3 && resource == "members" && method == "DELETE") {
    auto m = member();
    if (!m) return;
    return AnswerCloud(response, *call, client.RemoveWorkspaceMember(ctx, call->session, *id, *m));
  }
  if (segments.size() == 2 && resource == "invites" && method == "POST") {
    auto body = DecodeBody<WorkspaceInviteRequest>(request.body);
    if (!body) return WriteError(response, 400, body.error().message());
    return AnswerCloud(response, *call, client.InviteWorkspaceMember(ctx, call->session, *id, body->email, body->role));
  }
  if (segments.size() == 2 && resource == "files" && method == "GET") {
    return AnswerCloud(response, *call, client.ListWorkspaceFiles(ctx, call->session, *id));
  }
  // "logs" takes the place a member has in other routes, so it is compared directly instead of
  // going through `member`.
  if (segments.size() == 3 && resource == "sync" && segments[2] == "logs" && method == "GET") {
    return AnswerCloud(response, *call, client.ListWorkspaceSyncLogs(ctx, call->session, *id));
  }
  // A known resource with the wrong method and an unknown resource get the same answer; GET on
  // `/api/workspaces/w1` ends here too.
  WriteError(response, 405, "método ou recurso inválido");
}

}  // namespace zelvo::studio
