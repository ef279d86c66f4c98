// Shared pieces of the cloud client tests: environment variables set for one
// scope, a temporary folder per test, and the fake cloud service running as
// a child process with its control routes.
#pragma once

#include "../support/files.hpp"

#include "../support/scoped_env.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "utils/json.hpp"

// POSIX leaves this declaration to the program; posix_spawn below needs it to hand the child the
// parent's variables.
extern char** environ;

namespace zelvo::cloud::testing {

using zelvo::testing::ScopedEnv;

using utils::Json;


// Owns a folder for the lifetime of the object. GoogleTest builds a new fixture object for each
// test, so a fixture member of this type gives every test its own folder.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the real
    // path is read from that same string afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-cloud-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

using zelvo::testing::ReadAll;
using zelvo::testing::WriteAll;

// The mask leaves only the nine permission bits, so the result compares directly with an octal
// literal such as 0600u.
inline unsigned ModeOf(const std::string& path) {
  return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 0777;
}

// The fake cloud service of tests/fixtures, started once per test suite.
class FakeCloudProcess {
 public:
  // Starts the program with its standard output on a pipe and blocks until the first line arrives.
  // That line is the port, so a constructed object always has a port to connect to.
  FakeCloudProcess() {
    const std::string program = std::string(ZELVO_TEST_BINARY_DIR) + "/tests/fixtures/fake_cloud";
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child: its standard output becomes the write end, and it drops the
    // read end, which only the parent uses.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The argument list must end in a null pointer. The cast is there because posix_spawn takes
    // pointers to non-const characters.
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) {
      throw std::runtime_error("não foi possível iniciar " + program);
    }
    // The parent also closes its write end before reading. While that stayed open, a child that
    // exited without printing would never cause end of file, and the read loop would hang.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    // atoi gives 0 for an empty or non-numeric line, so the check that follows also covers a child
    // that stopped early.
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) throw std::runtime_error("fake_cloud não informou a porta: " + line);
  }
  ~FakeCloudProcess() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  int Port() const { return port_; }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string BaseURL() const { return Origin() + "/api/v1"; }

  void Reset() { Post("/__control/reset", Json::object()); }
  void ExpireAccessTokens() { Post("/__control/expire-access-tokens", Json::object()); }
  void AddFault(const Json& fault) { Post("/__control/faults", fault); }
  void ClearRequests() { Control().Delete("/__control/requests"); }
  Json Requests() { return Get("/__control/requests"); }
  Json State() { return Get("/__control/state"); }
  void SetAgents(const Json& agents) { Control().Put("/__control/cloud-agents", agents.dump(), "application/json"); }

  // The requests seen so far whose target starts with `prefix`.
  Json RequestsTo(const std::string& method, const std::string& prefix) {
    // The method must match exactly but the target only by its start, so "/api/v1/workspaces" also
    // counts requests to paths below it.
    Json matching = Json::array();
    for (const auto& request : Requests()) {
      if (request["method"] == method && request["target"].get<std::string>().starts_with(prefix)) {
        matching.push_back(request);
      }
    }
    return matching;
  }

  // A raw API call, for preparing state with a second user.
  Json Api(const std::string& method, const std::string& path, const Json& body, const std::string& token = "") {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Client client = Control();
    // POST is the only method that sends the body; any other name becomes a GET. The HTTP status
    // is not examined, so a refusal comes back as its parsed body.
    auto result = method == "POST" ? client.Post(("/api/v1" + path).c_str(), headers, body.dump(), "application/json")
                                   : client.Get(("/api/v1" + path).c_str(), headers);
    if (!result) throw std::runtime_error("fake_cloud não respondeu");
    return Json::parse(result->body);
  }

 private:
  httplib::Client Control() const {
    httplib::Client client("127.0.0.1", port_);
    // A fake that stops answering fails the request after ten seconds instead of blocking the test
    // run.
    client.set_read_timeout(10, 0);
    return client;
  }
  void Post(const std::string& path, const Json& body) {
    auto result = Control().Post(path.c_str(), body.dump(), "application/json");
    // The result is empty when no response arrived, so that has to be tested before status is
    // read.
    if (!result || result->status >= 300) throw std::runtime_error("controle falhou: " + path);
  }
  Json Get(const std::string& path) {
    auto result = Control().Get(path.c_str());
    if (!result) throw std::runtime_error("controle falhou: " + path);
    return Json::parse(result->body);
  }

  pid_t pid_ = 0;
  int port_ = 0;
};

}  // namespace zelvo::cloud::testing
