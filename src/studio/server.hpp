// The studio bridge: the local HTTP server through which the desktop app
// drives zelvo, with its JSON routes and its event stream.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "core/events/hub.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace zelvo::studio {

class Server : public std::enable_shared_from_this<Server> {
 public:
  static constexpr std::size_t kHistoryLimit = 500;
  static constexpr std::size_t kMaxBodyBytes = 1 << 20;

  explicit Server(std::string project_dir);

  const std::string& ProjectDir() const { return projectDir; }
  core::Hub& Hub() { return *hub; }

  // Answers one request that passed the caller checks.
  void Route(const httplib::Request& request, httplib::Response& response);

  // Listens on `address` ("host:port"; port 0 picks a free one), serves on
  // background threads and returns "http://host:port" at once. When the
  // context ends the server stops accepting and waits at most 2 seconds
  // for the requests being served.
  Result<std::string> ListenAndServe(const ContextPtr& context, const std::string& address);

  // Waits until no install or bootstrap run is going on, at most `limit`.
  // The runs follow the serving context, so once it has ended they stop
  // their runtime or installer child and finish.
  void WaitForRuns(std::chrono::milliseconds limit);

 private:
  // The caller checks, the cross-origin headers and OPTIONS; true when the
  // request has been answered here.
  bool Screen(const httplib::Request& request, httplib::Response& response) const;
  void Configure(httplib::Server& http);

  void health(httplib::Response& response) const;
  void status(httplib::Response& response);
  void events(httplib::Response& response);
  void run(const httplib::Request& request, httplib::Response& response);
  void vault(const httplib::Request& request, httplib::Response& response, bool create);
  void open(const httplib::Request& request, httplib::Response& response);
  void cloudStatus(const httplib::Request& request, httplib::Response& response);
  void cloudAuth(const httplib::Request& request, httplib::Response& response, bool registering);
  void cloudLogout(const httplib::Request& request, httplib::Response& response);
  void workspaces(const httplib::Request& request, httplib::Response& response);
  void workspaceSync(const httplib::Request& request, httplib::Response& response);
  void workspaceResource(const httplib::Request& request, httplib::Response& response);
  void bootstrapStart(const httplib::Request& request, httplib::Response& response);
  void bootstrapHistoryRoute(const httplib::Request& request, httplib::Response& response);

  // Test-and-set of a run flag under `mu`; false when that run is going on.
  bool claim(bool& flag);
  void release(bool& flag);

  std::string projectDir;
  std::shared_ptr<core::Hub> hub;
  // The serving context: what the runs started here follow.
  ContextPtr lifetime = Context::Background();
  std::mutex mu;
  std::condition_variable runsChanged;
  bool running = false;
  bool bootstrapRunning = false;
  std::atomic<int> port{0};
};

std::shared_ptr<Server> New(const std::string& project_dir);

}  // namespace zelvo::studio
