// The bridge's cloud routes: account status, login, registration, logout.
#include "cloud/account.hpp"
#include "cloud/client.hpp"
#include "cloud/session_store.hpp"
#include "studio/answers.hpp"
#include "studio/engines.hpp"
#include "studio/request_records.hpp"
#include "studio/server.hpp"

namespace zelvo::studio {
namespace {

// Shared by login and logout so that both announce the account under the same step and target,
// with the status attached as data.
events::Event AccountEvent(std::string message, events::EventStatus status, events::EventLevel level,
                           const cloud::AccountStatus& account) {
  return events::Event{.kind = events::EventKind::kCloudStatus,
                       .step = "cloud",
                       .target = "account",
                       .message = std::move(message),
                       .status = status,
                       .level = level,
                       .data = events::EventData::Of(account)};
}

}  // namespace

void Server::CloudStatus(const http::Request&, http::Response& response) {
  const ContextPtr& ctx = lifetime;
  auto status = cloud::LocalStatus(*ctx, CloudAccess(engine_edges), "");
  if (!status) return WriteError(response, 500, status.error().message());
  WriteJSON(response, utils::OrderedJson(*status));
}

// Serves both login and registration; `registering` picks the account call and the failure code.
// The name is used for registration only.
void Server::CloudAuth(const http::Request& request, http::Response& response, bool registering) {
  auto body = DecodeBody<CloudAuthRequest>(request.body);
  if (!body) return WriteError(response, 400, body.error().message());
  const ContextPtr& ctx = lifetime;
  const cloud::Access access = CloudAccess(engine_edges);
  auto status = registering ? cloud::RegisterAndSave(*ctx, access, body->api_url, body->name, body->email, body->password)
                            : cloud::LoginAndSave(*ctx, access, body->api_url, body->email, body->password);
  // A failed login answers 401 and a failed registration 400, whatever the reason. Nothing is
  // emitted in either case, so listeners hear of an account only once the call has succeeded.
  if (!status) return WriteError(response, registering ? 400 : 401, status.error().message());
  emitter.Emit(AccountEvent("", events::EventStatus::kConfigured, events::EventLevel::kSuccess, *status));
  WriteJSON(response, utils::OrderedJson(*status));
}

void Server::CloudLogout(const http::Request&, http::Response& response) {
  const ContextPtr& ctx = lifetime;
  const cloud::Access access = CloudAccess(engine_edges);
  // The session must be read before it is cleared, because the service's logout needs it and its
  // base URL.
  auto session = cloud::LoadSession(access.environment);
  // The result of the remote logout is ignored, so the local session is cleared even when the
  // service cannot be reached. Having no session is no error either: the route goes on and answers
  // as logged out. Other load errors stop here, before anything is cleared.
  if (session) {
    (void)cloud::NewClient(access, session->base_url).Logout(*ctx, *session);
  } else if (!Is(session.error(), cloud::ErrNoSession)) {
    return WriteError(response, 500, session.error().message());
  }
  if (auto cleared = cloud::ClearSession(access.environment); !cleared) return WriteError(response, 500, cleared.error().message());
  // Read after clearing, so the answer shows the new state. If it cannot be read, a default status
  // stands in and the logout still succeeds.
  cloud::AccountStatus status = cloud::LocalStatus(*ctx, access, "").value_or(cloud::AccountStatus{});
  emitter.Emit(AccountEvent("Sessão Zelvo Cloud encerrada.", events::EventStatus::kMissing,
                            events::EventLevel::kWarning, status));
  WriteJSON(response, utils::OrderedJson(status));
}

}  // namespace zelvo::studio
