// The Zelvo Cloud service without its transport: every operation of the API
// the zelvo client calls, answered with the client's own records (or a JSON
// object where the client reads single members), and failures carried as
// errors with a Portuguese message and an HTTP status (service_error.hpp).
// The HTTP routes only parse the request, call one operation and encode its
// answer; every check of rights and input is made here.
//
// Sync rules the client relies on:
// - the workspace revision rises by one per accepted push (a push whose
//   files are all unchanged or in conflict leaves it where it was); every
//   file a push writes takes that revision;
// - a pushed file whose baseRevision is older than the file's current
//   revision and whose hash differs from the current one is a conflict: it is
//   answered with the current hash, revision and content, and nothing of that
//   file changes;
// - a pull returns the files changed after `sinceRevision`, in revision
//   order (then path), each in its current version; an answer that would pass
//   the configured size is cut after a whole revision, with
//   `workspaceRevision` set to the last revision it holds, so that the
//   client's next pull goes on from there. One revision is never split.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/cloud_agent_records.hpp"
#include "cloud/sync_records.hpp"
#include "cloud/user.hpp"
#include "cloud/workspace_records.hpp"
#include "cloud_service/attempt_limiter.hpp"
#include "cloud_service/roles.hpp"
#include "cloud_service/secrets.hpp"
#include "cloud_service/store.hpp"
#include "utils/json.hpp"
#include "utils/time_format.hpp"

namespace zelvo::cloud_service {

struct ServiceOptions {
  // The service's clock; tests move it.
  std::function<utils::TimePoint()> now = [] { return utils::Clock::now(); };
  std::chrono::seconds access_token_lifetime{15 * 60};
  std::chrono::seconds refresh_token_lifetime{30 * 24 * 3600};
  // How long a refresh token that was just replaced still works: a client
  // killed between the service's answer and saving its new tokens still holds
  // the old one and must not be logged out for it.
  std::chrono::seconds refresh_grace{120};
  std::chrono::seconds invite_lifetime{7 * 24 * 3600};
  // A pull answer's file contents stop after the revision that reaches this
  // size (at least one revision is always sent). As large as a request may
  // be, so one push always fits in one pull.
  std::size_t max_pull_bytes = 32 * 1024 * 1024;
  std::size_t max_push_files = 10000;
  PasswordCost password_cost;
  // Failed logins allowed per account and per address in the window.
  std::size_t login_failures_per_account = 5;
  std::size_t login_failures_per_address = 30;
  std::chrono::seconds login_window{15 * 60};
  // Accounts one address may create per hour.
  std::size_t registrations_per_address = 10;
  // Password hashes computed at once: each takes 64 MiB with the default cost.
  int concurrent_password_hashes = 2;
};

// The caller, once its access token was accepted.
struct Caller {
  std::string user_id;
};

class Service {
 public:
  explicit Service(Store& store, ServiceOptions options = {});
  ~Service();

  // POST /auth/register {name, email, password} and POST /auth/login
  // {email, password}: {accessToken, refreshToken, tokenType, expiresIn, user}.
  // `address` is the caller's network address (for the attempt limits).
  Result<utils::OrderedJson> Register(const utils::Json& body, const std::string& address);
  Result<utils::OrderedJson> Login(const utils::Json& body, const std::string& address);
  // POST /auth/refresh {refreshToken}: a new pair of tokens.
  Result<utils::OrderedJson> Refresh(const utils::Json& body);
  // POST /auth/logout {refreshToken}: ends that login (every token of it).
  // Always {"ok": true}, whatever the token, so it tells nothing.
  Result<utils::OrderedJson> Logout(const utils::Json& body);
  // The caller of an access token (401 when unknown, expired or revoked).
  Result<Caller> Authenticate(std::string_view access_token);
  // GET /auth/me: {user}.
  Result<utils::OrderedJson> Me(const Caller& caller);

  // GET /workspaces: the caller's workspaces, with the caller's role.
  Result<std::vector<cloud::Workspace>> ListWorkspaces(const Caller& caller);
  // POST /workspaces {name, slug, localPath}: the workspace at the top level
  // and again under "workspace".
  Result<utils::OrderedJson> CreateWorkspace(const Caller& caller, const utils::Json& body);
  // DELETE /workspaces/{id}: owner only.
  Result<utils::OrderedJson> DeleteWorkspace(const Caller& caller, std::string_view workspace_id);

  // POST /workspaces/{id}/invites {email, role}: owner and admin.
  Result<cloud::WorkspaceInvite> InviteMember(const Caller& caller, std::string_view workspace_id,
                                              const utils::Json& body);
  // POST /workspaces/invites/accept {token}: {workspaceId, role, status, workspace}.
  Result<utils::OrderedJson> AcceptInvite(const Caller& caller, const utils::Json& body);
  Result<std::vector<cloud::WorkspaceMember>> ListMembers(const Caller& caller, std::string_view workspace_id);
  // PATCH /workspaces/{id}/members/{memberId} {role}: owner and admin.
  Result<cloud::WorkspaceMember> UpdateMemberRole(const Caller& caller, std::string_view workspace_id,
                                                  std::string_view member_id, const utils::Json& body);
  // DELETE /workspaces/{id}/members/{memberId}: owner and admin, or the
  // member itself (leaving).
  Result<utils::OrderedJson> RemoveMember(const Caller& caller, std::string_view workspace_id,
                                          std::string_view member_id);

  Result<std::vector<cloud::WorkspaceFile>> ListFiles(const Caller& caller, std::string_view workspace_id);
  // The latest sync logs first.
  Result<std::vector<cloud::WorkspaceSyncLog>> ListSyncLogs(const Caller& caller, std::string_view workspace_id);
  // GET /workspaces/{id}/sync/pull?sinceRevision=n (the query value as sent).
  Result<cloud::WorkspacePullResult> Pull(const Caller& caller, std::string_view workspace_id,
                                          std::string_view since_revision);
  // POST /workspaces/{id}/sync/push {baseRevision, files}: one transaction.
  Result<cloud::WorkspacePushResult> Push(const Caller& caller, std::string_view workspace_id,
                                          const utils::Json& body);

  Result<std::vector<cloud::CloudAgentSummary>> ListCloudAgents(const Caller& caller);
  Result<cloud::CloudAgentDetail> GetCloudAgent(const Caller& caller, std::string_view slug);

 private:
  struct Membership {
    std::string member_id;
    Role role = Role::kViewer;
  };
  class HashSlots;

  long long NowSeconds() const;
  std::string NowText() const;
  Result<utils::OrderedJson> IssueTokens(Connection& connection, const std::string& user_id,
                                         const std::string& family);
  Result<Membership> RequireMember(Connection& connection, const Caller& caller, std::string_view workspace_id);
  // The caller's membership, checked before its request body is: someone
  // outside the workspace learns nothing but 403/404, whatever it sends.
  Result<Membership> RequireMemberFirst(const Caller& caller, std::string_view workspace_id);
  Result<std::string> HashPasswordLimited(std::string_view password);
  bool VerifyPasswordLimited(std::string_view password, const std::string& encoded);

  Store& store_;
  ServiceOptions options_;
  AttemptLimiter account_failures_;
  AttemptLimiter address_failures_;
  AttemptLimiter registrations_;
  std::unique_ptr<HashSlots> hash_slots_;
};

}  // namespace zelvo::cloud_service
