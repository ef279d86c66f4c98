// A Zelvo Cloud answered in-process for the command tests: one account,
// rotating tokens, one workspace list. Enough to run the account and
// workspace commands end to end without a server.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "../support/fake_http_transport.hpp"
#include "utils/json.hpp"

namespace zelvo::testing {

// Holds a single token pair at a time, so each login or refresh makes the previous pair useless.
// Nobody is logged in at first: both tokens start empty, and empty tokens never match.
class TinyCloud {
 public:
  static constexpr const char* kEmail = "ana@zelvo.dev";
  static constexpr const char* kPassword = "senha-forte";

  // The handler a FakeHttpTransport calls; the object must outlive it.
  FakeHttpTransport::Handler Handler() {
    // The lock is held for the whole of Route, so requests are answered one at a time and a token
    // change is never seen half done.
    return [this](const Context&, const utils::HttpRequest& request, const utils::HttpOptions&) {
      std::lock_guard lock(mutex_);
      return Route(request);
    };
  }

  // Drops only the access token. The refresh token stays valid, so the next request gets a 401
  // that a client can recover from by refreshing.
  void ExpireAccessToken() {
    std::lock_guard lock(mutex_);
    access_.clear();
  }
  std::vector<std::string> LoggedOut() {
    std::lock_guard lock(mutex_);
    return logged_out_;
  }

  // Tests edit this list directly, without the mutex, so change it only while no request is
  // running. Json::array keeps the single workspace inside a list.
  utils::Json workspaces = utils::Json::array({{{"id", "w1"}, {"name", "Time"}, {"role", "owner"}, {"slug", "time"}}});

 private:
  // The order matters: login, refresh and logout come first because they work without an access
  // token. All other paths need one, so an unknown path gives 401 to a stranger and 404 only to an
  // authorised caller.
  Result<utils::HttpAnswer> Route(const utils::HttpRequest& request) {
    const std::string path = request.url.substr(request.url.find("/api/v1") + 7);
    // A request without a body becomes an empty object, so the lookups below fall back to their
    // defaults.
    const utils::Json body = request.body ? utils::Json::parse(*request.body) : utils::Json::object();
    const std::string bearer = HeaderOf(request, "Authorization");
    // Without the emptiness test, a bare "Bearer " header would match after the token has expired.
    const bool authorised = !access_.empty() && bearer == "Bearer " + access_;
    if (request.method == "POST" && path == "/auth/login") {
      if (body.value("email", "") != kEmail || body.value("password", "") != kPassword) {
        return Refusal(401, "credenciais inválidas");
      }
      return Tokens();
    }
    if (request.method == "POST" && path == "/auth/refresh") {
      // A missing field reads as an empty string, which would equal a cleared refresh_; hence the
      // first condition.
      if (refresh_.empty() || body.value("refreshToken", "") != refresh_) return Refusal(401, "Refresh token inválido");
      return Tokens();
    }
    if (request.method == "POST" && path == "/auth/logout") {
      logged_out_.push_back(body.value("refreshToken", ""));
      refresh_.clear();
      access_.clear();
      return Answer(200, "{}");
    }
    if (!authorised) return Refusal(401, "token expirado");
    if (request.method == "GET" && path == "/auth/me") return Answer(200, utils::Json{{"user", User()}}.dump());
    if (request.method == "GET" && path == "/workspaces") return Answer(200, workspaces.dump());
    return Refusal(404, "rota desconhecida");
  }

  static utils::Json User() { return {{"id", "u1"}, {"email", kEmail}, {"name", "Ana Souza"}}; }

  // The counter makes each pair distinct and predictable: login gives "acesso-1" and
  // "renovacao-1", and the first refresh gives "acesso-2" and "renovacao-2".
  utils::HttpAnswer Tokens() {
    ++generation_;
    access_ = "acesso-" + std::to_string(generation_);
    refresh_ = "renovacao-" + std::to_string(generation_);
    return Answer(
        200, utils::Json{{"accessToken", access_}, {"refreshToken", refresh_}, {"tokenType", "Bearer"}, {"user", User()}}
                 .dump());
  }

  static utils::HttpAnswer Refusal(long status, const std::string& message) {
    return Answer(status, utils::Json{{"message", message}}.dump());
  }

  std::mutex mutex_;
  int generation_ = 0;
  std::string access_;
  std::string refresh_;
  std::vector<std::string> logged_out_;
};

}  // namespace zelvo::testing
