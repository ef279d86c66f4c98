// The REST client of Zelvo Cloud: one per command run or bridge request,
// never shared between threads. Every call blocks until the answer or the
// total time-out.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/access.hpp"
#include "cloud/account_status.hpp"
#include "cloud/answer_limits.hpp"
#include "cloud/api_error.hpp"
#include "cloud/cloud_agent_records.hpp"
#include "cloud/json_decode.hpp"
#include "cloud/session.hpp"
#include "cloud/sync_records.hpp"
#include "cloud/workspace_records.hpp"
#include "edges/clock.hpp"
#include "edges/http_transport.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"
#include "utils/http_client.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud {

// A request body; absent for requests without one.
using Body = std::optional<utils::OrderedJson>;

// The body of the login, register and refresh answers.
struct AuthResponse {
  std::string access_token;   // AccessToken; "accessToken"
  std::string refresh_token;  // RefreshToken; "refreshToken"
  std::string token_type;     // TokenType; "tokenType"
  cloud::User user;           // "user"
};
void DecodeValue(const utils::Json& value, AuthResponse& answer);

// The body of the current-user answer.
struct MeResponse {
  cloud::User user;  // "user"
};
void DecodeValue(const utils::Json& value, MeResponse& answer);

class Client {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};

  // `base_url` is normalised (NormalizeBaseURL, with no environment: a blank
  // one is the built-in address; NewClient reads ZELVO_CLOUD_API_URL from
  // an access's environment before it gets here); `timeout` bounds each
  // request as a whole: connection, headers and body. Requests go through
  // `transport` (libcurl when not given); `clock` dates the sessions it
  // makes (the system's when not given).
  explicit Client(std::string_view base_url, std::chrono::milliseconds timeout = kDefaultTimeout);
  Client(std::string_view base_url, edges::HttpTransportPtr transport,
         std::chrono::milliseconds timeout = kDefaultTimeout, edges::ClockPtr clock = edges::SystemClock());

  const std::string& BaseURL() const { return base_url_; }
  std::chrono::milliseconds Timeout() const { return timeout_; }

  // Authentication. The password goes into the request body and nowhere
  // else; the e-mail and name are trimmed, the password is sent as given.
  Result<Session> Login(const Context& ctx, std::string_view email, std::string_view password) const;
  Result<Session> Register(const Context& ctx, std::string_view name, std::string_view email,
                           std::string_view password) const;
  Result<Session> Refresh(const Context& ctx, std::string_view refresh_token) const;
  // Does nothing when the session has no refresh token.
  Result<void> Logout(const Context& ctx, const Session& session) const;
  // The current user, refreshing the tokens once on a 401; `session` becomes
  // the session the call ended with (also when the repeated query fails).
  Result<AccountStatus> Status(const Context& ctx, Session& session) const;
  Session SessionFromAuth(const AuthResponse& answer) const;

  // Workspaces, members and invites. Every operation refreshes once on a
  // 401 and leaves in `session` the session it ended with; the caller saves
  // it when it changed (SaveSessionIfChanged).
  Result<std::vector<Workspace>> ListWorkspaces(const Context& ctx, Session& session) const;
  // Sends `name` always, `slug` and `local_path` only when not blank.
  Result<utils::Json> CreateWorkspaceWithPath(const Context& ctx, Session& session, std::string_view name,
                                              std::string_view slug, std::string_view local_path) const;
  Result<utils::Json> CreateWorkspace(const Context& ctx, Session& session, std::string_view name,
                                      std::string_view slug) const;
  // Sends `role` even when empty.
  Result<WorkspaceInvite> InviteWorkspaceMember(const Context& ctx, Session& session, std::string_view workspace_id,
                                                std::string_view email, std::string_view role) const;
  Result<utils::Json> AcceptWorkspaceInvite(const Context& ctx, Session& session, std::string_view token) const;
  Result<std::vector<WorkspaceMember>> ListWorkspaceMembers(const Context& ctx, Session& session,
                                                            std::string_view workspace_id) const;
  Result<WorkspaceMember> UpdateWorkspaceMemberRole(const Context& ctx, Session& session,
                                                    std::string_view workspace_id, std::string_view member_id,
                                                    std::string_view role) const;
  Result<utils::Json> RemoveWorkspaceMember(const Context& ctx, Session& session, std::string_view workspace_id,
                                            std::string_view member_id) const;
  Result<utils::Json> DeleteWorkspace(const Context& ctx, Session& session, std::string_view workspace_id) const;

  // Files and synchronisation.
  Result<std::vector<WorkspaceFile>> ListWorkspaceFiles(const Context& ctx, Session& session,
                                                        std::string_view workspace_id) const;
  Result<std::vector<WorkspaceSyncLog>> ListWorkspaceSyncLogs(const Context& ctx, Session& session,
                                                              std::string_view workspace_id) const;
  Result<WorkspacePullResult> PullWorkspaceFiles(const Context& ctx, Session& session, std::string_view workspace_id,
                                                 long long since_revision) const;
  // The pull answer's body handed to `sink` as it arrives, never kept whole
  // (see StreamAuthed): a team's history may be far larger than what one
  // answer in memory should cost.
  Result<void> StreamWorkspacePull(const Context& ctx, Session& session, std::string_view workspace_id,
                                   long long since_revision, const utils::HttpBodySink& sink,
                                   std::size_t max_body_bytes) const;
  Result<WorkspacePushResult> PushWorkspaceFiles(const Context& ctx, Session& session, std::string_view workspace_id,
                                                 const WorkspacePushInput& input) const;

  // Cloud agents.
  Result<std::vector<CloudAgentSummary>> ListCloudAgents(const Context& ctx, Session& session) const;
  Result<CloudAgentDetail> GetCloudAgent(const Context& ctx, Session& session, std::string_view slug) const;

  // One exchange: `path` (with its own query) is appended to the base URL;
  // the access token, when not blank, goes in "Authorization: Bearer". A 2xx
  // answer is decoded into `out` (an empty body is then an error) within the
  // limits of its shape (answer_limits.hpp); any other status is an
  // APIError, whose text never holds the token sent nor a refresh token or
  // password of the request body.
  template <class T>
  Result<void> DoJSON(const Context& ctx, std::string_view method, std::string_view path,
                      std::string_view access_token, const Body& body, T& out) const {
    constexpr AnswerLimits limits = AnswerShape<T>::kLimits;
    std::string answer = ZELVO_TRY(Exchange(ctx, method, path, access_token, body, limits.max_bytes));
    return DecodeAnswer(answer, out, limits.max_values, limits.max_items, limits.items);
  }
  // The same, ignoring the answer's body.
  Result<void> DoJSON(const Context& ctx, std::string_view method, std::string_view path,
                      std::string_view access_token, const Body& body) const;

  // doJSON with the session's access token; on a 401, when the session has a
  // refresh token, one refresh and one repetition with the new token.
  // Errors never hold the session's tokens, old or new.
  template <class T>
  Result<void> DoAuthed(const Context& ctx, std::string_view method, std::string_view path, const Body& body,
                        Session& session, T& out) const {
    const Session before = session;
    auto first = DoJSON(ctx, method, path, session.access_token, body, out);
    if (first) return first;
    if (!ShouldRefresh(first.error(), session)) return Fail(HideTokens(first.error(), before, session));
    auto refreshed = Refresh(ctx, session.refresh_token);
    if (!refreshed) return Fail(HideTokens(refreshed.error(), before, session));
    session = *refreshed;
    auto second = DoJSON(ctx, method, path, session.access_token, body, out);
    if (!second) return Fail(HideTokens(second.error(), before, session));
    return second;
  }

  // doAuthed for a body too large to keep: a 2xx body goes to `sink` piece
  // by piece, up to `max_body_bytes`; a refused answer reaches no sink (a
  // 401 is refreshed and repeated once, as doAuthed does). The time-out
  // bounds a pause in the answer, not the whole of it, so a large answer
  // that keeps arriving is not cut off.
  Result<void> StreamAuthed(const Context& ctx, std::string_view method, std::string_view path, Session& session,
                            const utils::HttpBodySink& sink, std::size_t max_body_bytes) const;

 private:
  Result<void> StreamOnce(const Context& ctx, std::string_view method, std::string_view path,
                          std::string_view access_token, const utils::HttpBodySink& sink,
                          std::size_t max_body_bytes) const;
  // The body of a 2xx answer, or the error.
  Result<std::string> Exchange(const Context& ctx, std::string_view method, std::string_view path,
                               std::string_view access_token, const Body& body,
                               std::size_t max_body_bytes = kMaxAnswerBodyBytes) const;
  // The error with the tokens of both sessions replaced by "[oculto]".
  static Error HideTokens(const Error& error, const Session& before, const Session& after);
  static bool ShouldRefresh(const Error& error, const Session& session);

  std::string base_url_;
  edges::HttpTransportPtr transport_;
  std::chrono::milliseconds timeout_;
  edges::ClockPtr clock_;
};

// A client that reaches the service through `access` (a blank `base_url`
// then reads its environment).
Client NewClient(const Access& access, std::string_view base_url,
                 std::chrono::milliseconds timeout = Client::kDefaultTimeout);

}  // namespace zelvo::cloud
