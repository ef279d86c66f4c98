/*
 * Turns an HTTP request into one call on the service and its result into a JSON answer. Answer
 * goes through Dispatch to Route, which splits and checks the path, serves the account actions
 * that need no token, authenticates the caller and then matches the remaining paths. Failures
 * travel back as errors, and Answer alone turns them into a status, a public message and a log
 * entry. The service is held by reference and must outlive the Routes object.
 */
#include "cloud_server/routes.hpp"

#include <vector>

#include "cloud_service/request_body.hpp"
#include "cloud_service/service_error.hpp"
#include "utils/json.hpp"
#include "utils/printable_text.hpp"

namespace zelvo::cloud_server {
namespace {

using cloud_service::Caller;
using cloud_service::ServiceError;
using cloud_service::ServiceErrorf;

constexpr std::string_view kApiPrefix = "/api/v1";

// The path below /api/v1 split at "/", empty segments dropped; nullopt when
// the path is not under the API.
std::optional<std::vector<std::string>> ApiSegments(const std::string& path) {
  if (!path.starts_with(kApiPrefix)) return std::nullopt;
  const std::string_view rest = std::string_view(path).substr(kApiPrefix.size());
  // The prefix must end at a segment boundary: /api/v1 and /api/v1/auth pass, while /api/v10 is
  // refused.
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t slash = rest.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? rest.size() : slash;
    // Skipping empty pieces makes doubled and trailing slashes harmless to matching:
    // /api/v1/workspaces//w1/ gives "workspaces" and "w1", the same as without the extra slashes.
    if (end > start) segments.emplace_back(rest.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segments;
}

// The value of one query parameter, percent-escapes decoded; "" when absent.
std::string QueryValue(std::string_view target, std::string_view name) {
  const auto question = target.find('?');
  if (question == std::string_view::npos) return "";
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const auto equals = pair.find('=');
    // The name is compared as written, without decoding, and the first match wins. In
    // ?a=1&sinceRevision=42 the second pair matches and gives "42". A name without an equals sign
    // gives the same empty text as an absent one.
    if (pair.substr(0, equals) == name) {
      return http::DecodedPath(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return "";
}

struct Encoding {
  int status = 200;
  std::string body;
};

// 200, or 201 for what a request created (an account, a workspace, an invite).
template <class T>
Result<Encoding> Encoded(Result<T> answer, int status = 200) {
  if (!answer) return Fail(answer.error());
  // The answer type must convert to ordered JSON, which is what a new service result needs in
  // order to be returned through here.
  utils::OrderedJson json = *answer;
  return Encoding{status, utils::DumpJSON(json)};
}

constexpr int kCreated = 201;

Error MethodNotAllowed(const http::Request& request) {
  return ServiceErrorf(405, "método {} não permitido em {}", request.method, request.path);
}

Error NotFound() { return ServiceError(404, "rota não encontrada"); }

// Identifiers are printable UTF-8: anything else is refused here, before it
// reaches a database that would reject the text itself (PostgreSQL refuses
// invalid UTF-8 and NUL).
bool PlainSegment(std::string_view segment) {
  if (!utils::IsValidUTF8(segment)) return false;
  // The bytes are read as unsigned because those of multi-byte characters are 0x80 and above. As
  // signed values they would be negative, fall below 0x20 and get every accented identifier
  // refused.
  for (unsigned char c : segment) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

Result<Encoding> Route(cloud_service::Service& service, const http::Request& request, std::size_t max_push_bytes) {
  const auto segments_found = ApiSegments(request.path);
  if (!segments_found) return Fail(NotFound());
  const std::vector<std::string>& s = *segments_found;
  for (const std::string& segment : s) {
    if (!PlainSegment(segment)) return Fail(ServiceError(400, "identificador inválido no caminho"));
  }
  const std::string& method = request.method;
  const std::size_t n = s.size();
  // Matches the whole path, with "*" standing for exactly one segment of any text. {"workspaces",
  // "*", "members"} accepts workspaces/w1/members but not workspaces/w1/members/u2, whose length
  // differs.
  const auto is = [&](std::initializer_list<std::string_view> expected) {
    if (expected.size() != n) return false;
    std::size_t i = 0;
    for (std::string_view part : expected) {
      if (part != "*" && s[i] != part) return false;
      ++i;
    }
    return true;
  };
  // Parsing waits until a route calls this, so a request with the wrong method or, past the
  // account actions, without a valid login is refused before its body is parsed.
  const auto body = [&] { return cloud_service::ParseRequestBody(request.body, Routes::kMaxBodyBytes); };

  // Accounts: the first four need no access token.
  if (n == 2 && s[0] == "auth") {
    const std::string& action = s[1];
    if (action == "me") {
      // A GET passes on from here without an answer: it still needs the authentication below,
      // after which Me is called.
      if (method != "GET") return Fail(MethodNotAllowed(request));
    } else if (action == "register" || action == "login" || action == "refresh" || action == "logout") {
      if (method != "POST") return Fail(MethodNotAllowed(request));
      const utils::Json parsed = ZELVO_TRY(body());
      // Register and Login also receive the peer address; Refresh and Logout work from the body
      // alone.
      if (action == "register") return Encoded(service.Register(parsed, request.peer), kCreated);
      if (action == "login") return Encoded(service.Login(parsed, request.peer));
      if (action == "refresh") return Encoded(service.Refresh(parsed));
      return Encoded(service.Logout(parsed));
    } else {
      return Fail(NotFound());
    }
  }
  // Only the first segment is looked at. An unknown one gets 404 without a login, whereas an
  // unknown path below a known one, such as workspaces/w1/other, goes through authentication first
  // and reaches the 404 at the end.
  const bool known = (n >= 1 && (s[0] == "auth" || s[0] == "workspaces" || s[0] == "cloud-agents"));
  if (!known) return Fail(NotFound());

  // Everything below relies on this caller. A route placed above this line would run without a
  // login.
  const Caller caller = ZELVO_TRY(service.Authenticate(cloud_service::BearerToken(request.Header("authorization"))));
  if (is({"auth", "me"})) return Encoded(service.Me(caller));

  if (is({"cloud-agents"})) {
    if (method != "GET") return Fail(MethodNotAllowed(request));
    return Encoded(service.ListCloudAgents(caller));
  }
  if (is({"cloud-agents", "*"})) {
    if (method != "GET") return Fail(MethodNotAllowed(request));
    return Encoded(service.GetCloudAgent(caller, s[1]));
  }

  if (is({"workspaces"})) {
    if (method == "GET") return Encoded(service.ListWorkspaces(caller));
    if (method == "POST") return Encoded(service.CreateWorkspace(caller, ZELVO_TRY(body())), kCreated);
    return Fail(MethodNotAllowed(request));
  }
  // The other three-part patterns end in "invites", "members" or "files", so none of them can take
  // this path, with "invites" read as a workspace id.
  if (is({"workspaces", "invites", "accept"})) {
    if (method != "POST") return Fail(MethodNotAllowed(request));
    return Encoded(service.AcceptInvite(caller, ZELVO_TRY(body())));
  }
  if (is({"workspaces", "*"})) {
    if (method != "DELETE") return Fail(MethodNotAllowed(request));
    return Encoded(service.DeleteWorkspace(caller, s[1]));
  }
  if (is({"workspaces", "*", "invites"})) {
    if (method != "POST") return Fail(MethodNotAllowed(request));
    return Encoded(service.InviteMember(caller, s[1], ZELVO_TRY(body())), kCreated);
  }
  if (is({"workspaces", "*", "members"})) {
    if (method != "GET") return Fail(MethodNotAllowed(request));
    return Encoded(service.ListMembers(caller, s[1]));
  }
  if (is({"workspaces", "*", "members", "*"})) {
    // The indexes count the fixed segments too: s[1] is the workspace and s[3] the member, with
    // "members" between them at s[2].
    if (method == "PATCH") return Encoded(service.UpdateMemberRole(caller, s[1], s[3], ZELVO_TRY(body())));
    if (method == "DELETE") return Encoded(service.RemoveMember(caller, s[1], s[3]));
    return Fail(MethodNotAllowed(request));
  }
  if (is({"workspaces", "*", "files"})) {
    if (method != "GET") return Fail(MethodNotAllowed(request));
    return Encoded(service.ListFiles(caller, s[1]));
  }
  if (is({"workspaces", "*", "sync", "logs"})) {
    if (method != "GET") return Fail(MethodNotAllowed(request));
    return Encoded(service.ListSyncLogs(caller, s[1]));
  }
  if (is({"workspaces", "*", "sync", "pull"})) {
    if (method != "GET") return Fail(MethodNotAllowed(request));
    // The parameter is passed on as text, empty when absent, and the service decides what it
    // means.
    return Encoded(service.Pull(caller, s[1], QueryValue(request.target, "sinceRevision")));
  }
  if (is({"workspaces", "*", "sync", "push"})) {
    if (method != "POST") return Fail(MethodNotAllowed(request));
    // A push has its own size limit, given to the constructor, so it does not use the shared body
    // function and its fixed kMaxBodyBytes.
    return Encoded(service.Push(caller, s[1], ZELVO_TRY(cloud_service::ParseRequestBody(request.body, max_push_bytes))));
  }
  return Fail(NotFound());
}

}  // namespace

// Builds a complete response without needing a Routes object. The message goes through the JSON
// encoder, so quotes in it are escaped.
http::Response ErrorAnswer(int status, std::string_view message) {
  http::Response response;
  response.status = status;
  utils::OrderedJson body = utils::OrderedJson::object();
  body["message"] = std::string(message);
  response.SetContent(utils::DumpJSON(body), "application/json; charset=utf-8");
  response.SetHeader("Cache-Control", "no-store");
  response.SetHeader("X-Content-Type-Options", "nosniff");
  return response;
}

Routes::Routes(cloud_service::Service& service, std::function<void(const RouteLog&)> log,
               std::size_t max_push_bytes)
    : service_(service), log_(std::move(log)), max_push_bytes_(max_push_bytes) {}

void Routes::Answer(const http::Request& request, http::Response& response) {
  Result<Reply> answer = Dispatch(request);
  if (!answer) {
    const int status = cloud_service::StatusOf(answer.error());
    // This replaces the whole response, so headers set on it earlier are gone and the one for 401
    // has to be added afterwards. On success the given response is filled in instead.
    response = ErrorAnswer(status, cloud_service::PublicMessage(answer.error()));
    // HTTP requires a 401 to name the authentication scheme it expects.
    if (status == 401) response.SetHeader("WWW-Authenticate", "Bearer");
    // The log receives the error itself, while the client sees only its public message. The
    // pointer refers to a local value, so the log function must not keep it after returning.
    if (log_) log_(RouteLog{request, status, &answer.error()});
    return;
  }
  response.status = answer->status;
  // The body is moved out here, so only the status of the answer is used afterwards.
  response.SetContent(std::move(answer->body), "application/json; charset=utf-8");
  response.SetHeader("Cache-Control", "no-store");
  response.SetHeader("X-Content-Type-Options", "nosniff");
  if (log_) log_(RouteLog{request, answer->status, nullptr});
}

Result<Routes::Reply> Routes::Dispatch(const http::Request& request) {
  Encoding encoded = ZELVO_TRY(Route(service_, request, max_push_bytes_));
  return Reply{encoded.status, std::move(encoded.body)};
}

}  // namespace zelvo::cloud_server
