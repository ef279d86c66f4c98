// The cloud service under test, on each store: SQLite in a temporary folder
// always, and PostgreSQL when a throw-away cluster could be started (the
// PostgreSQL cases say loudly why they were skipped otherwise).
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <string>

#include <gtest/gtest.h>

#include "cloud/json_decode.hpp"
#include "cloud_service/schema.hpp"
#include "cloud_service/service.hpp"
#include "cloud_service/service_error.hpp"
#include "cloud_service/store.hpp"
#include "utils/digest.hpp"

namespace zelvo::cloud_service::testing {

using utils::Json;

// Owns one folder for the length of an object's life. The constructor throws when the folder
// cannot be made, so an existing TempFolder has a usable path.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-svc-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempFolder() {
    // The overload taking an error code does not report file system errors by throwing, which
    // matters in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// One PostgreSQL cluster for the whole test program, on a Unix socket in a
// temporary folder, run by an unprivileged account (nobody, when the tests
// run as root).
class PostgresCluster {
 public:
  // The cluster is built on the first call, so a run that selects only SQLite cases does not pay
  // for it. Later calls share the same one, and it is destroyed at program exit.
  static PostgresCluster& Get() {
    static PostgresCluster cluster;
    return cluster;
  }
  // The URL is filled in only after the server has started. An empty URL therefore means that a
  // step failed, and reason_ says which.
  bool Running() const { return !url_.empty(); }
  const std::string& URL() const { return url_; }
  const std::string& Reason() const { return reason_; }

  // The server has to stop before its data folder goes. The two conditions are separate because
  // set-up can fail after the folder exists but before a server runs.
  ~PostgresCluster() {
    if (!url_.empty()) std::system((As() + bin_ + "/pg_ctl -D " + folder_ + "/data -m immediate stop >/dev/null 2>&1").c_str());
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

 private:
  PostgresCluster() {
    if (const char* bin = std::getenv("ZELVO_TEST_PG_BIN")) bin_ = bin;
    if (!std::filesystem::exists(bin_ + "/initdb")) {
      reason_ = "initdb não encontrado em " + bin_ + " (instale o pacote postgresql)";
      return;
    }
    std::string pattern = "/tmp/zelvo-pg-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      reason_ = "mkdtemp falhou";
      return;
    }
    folder_ = pattern;
    // PostgreSQL's initdb refuses to run as root. The folder is handed to nobody, and the commands
    // get a runuser prefix so that they run as its owner.
    if (::geteuid() == 0) {
      struct passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr || ::chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        reason_ = "não foi possível entregar a pasta do cluster à conta nobody";
        return;
      }
      run_as_ = "runuser -u nobody -- ";
    }
    std::string log = folder_ + "/setup.log";
    std::string init = As() + bin_ + "/initdb -D " + folder_ + "/data -A trust -U zelvo -E UTF8 --no-locale --no-sync >" + log + " 2>&1";
    if (std::system(init.c_str()) != 0) {
      reason_ = "initdb falhou (veja " + log + ")";
      return;
    }
    // The -w flag makes pg_ctl wait until the server is ready, so tests can connect straight away.
    // The socket goes into the cluster's folder and the empty listen_addresses turns TCP off, so
    // no port can clash. Turning fsync off costs nothing here, as the data is thrown away.
    std::string start = As() + bin_ + "/pg_ctl -D " + folder_ + "/data -l " + folder_ + "/server.log -w -o \"-k " +
                         folder_ + " -c listen_addresses='' -c fsync=off -c max_connections=60\" start >>" + log + " 2>&1";
    if (std::system(start.c_str()) != 0) {
      reason_ = "pg_ctl start falhou (veja " + folder_ + "/server.log)";
      return;
    }
    // A host that starts with a slash is read by libpq as the folder of a Unix socket.
    url_ = "postgresql://zelvo@/postgres?host=" + folder_;
    StartWatchdog();
  }

  // A child that outlives a test program killed before its exit handlers
  // (a crash, a closed pipe): when the program's end of the pipe closes, it
  // stops the cluster and removes its folder.
  void StartWatchdog() {
    int ends[2];
    if (::pipe(ends) != 0) return;
    // Composed before the fork, so the child already holds the whole command while it waits.
    std::string stop = As() + bin_ + "/pg_ctl -D " + folder_ + "/data -m immediate stop >/dev/null 2>&1; rm -rf " + folder_;
    pid_t child = ::fork();
    // The child closes its copy of the write end first. While it held one, the read below would
    // never reach end of file, even after the test program had died.
    if (child == 0) {
      ::close(ends[1]);
      char byte;
      // Nothing is written to the pipe, so the read blocks until the program's end closes and it
      // returns 0.
      while (::read(ends[0], &byte, 1) > 0) {
      }
      // Leaves without running the exit handlers and static destructors that the child inherited
      // from the test program.
      std::_Exit(std::system(stop.c_str()) == 0 ? 0 : 1);
    }
    ::close(ends[0]);
    // The program keeps its write end open on purpose, since closing it is the signal to the
    // child. Close-on-exec stops programs started later from inheriting it and holding the signal
    // back.
    if (child > 0) ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  }
  std::string As() const { return run_as_; }

  std::string bin_ = "/usr/lib/postgresql/15/bin";
  std::string folder_;
  std::string run_as_;
  std::string url_;
  std::string reason_;
};

struct SignedIn {
  Caller caller;
  std::string email;
  std::string access_token;
  std::string refresh_token;
};

// A file as the client pushes it.
inline Json PushFile(const std::string& path, const std::string& content) {
  // The hash is computed from the same content, so the two agree; a test that needs a mismatch has
  // to change one afterwards.
  return Json{{"path", path}, {"hash", utils::SHA256Hex(content)}, {"content", content}};
}

inline Json PushBody(long long base_revision, const Json& files) {
  return Json{{"baseRevision", base_revision}, {"files", files}};
}

// The HTTP status a result failed with (0 when it succeeded).
template <class T>
int StatusOfResult(const Result<T>& result) {
  return result ? 0 : StatusOf(result.error());
}

// Base of the store-backed suites. The parameter names the store, and the rest of the fixture
// works the same on both.
class ServiceTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      PostgresCluster& cluster = PostgresCluster::Get();
      if (!cluster.Running()) {
        std::fprintf(stderr, "SKIPPED LOUDLY: PostgreSQL: %s\n", cluster.Reason().c_str());
        // Leaves SetUp with store_ still null. gtest runs TearDown even then, which is why
        // TearDown tests the pointer.
        GTEST_SKIP() << "SKIPPED LOUDLY: PostgreSQL: " << cluster.Reason();
      }
      url_ = cluster.URL();
    } else {
      // The data subfolder is not created here, so opening the store has to do it.
      url_ = "sqlite://" + folder_.Path() + "/data/zelvo-cloud.db";
    }
    auto opened = OpenStore(url_);
    ASSERT_TRUE(opened) << opened.error().message();
    store_ = std::move(*opened);
    if (GetParam() == "postgresql") {
      // Every test starts from an empty database.
      ASSERT_TRUE(store_->Transaction(TransactionMode::kWrite, [](Connection& connection) -> Result<void> {
        ZELVO_TRY(connection.Execute("DROP SCHEMA public CASCADE"));
        ZELVO_TRY(connection.Execute("CREATE SCHEMA public"));
        return {};
      }));
      // Dropping the schema removes its tables as well, so they are built again before a service
      // uses the store.
      ASSERT_TRUE(MigrateSchema(*store_));
    }
    MakeService(ServiceOptions{});
  }

  void TearDown() override {
    // The service refers to the store and has to go first.
    service_.reset();
    if (GetParam() == "postgresql" && store_) {
      // What a test left (a schema version from the future included) must not
      // reach the next one.
      (void)store_->Transaction(TransactionMode::kWrite, [](Connection& connection) -> Result<void> {
        ZELVO_TRY(connection.Execute("DROP SCHEMA public CASCADE"));
        ZELVO_TRY(connection.Execute("CREATE SCHEMA public"));
        return {};
      });
    }
    store_.reset();
  }

  // Replaces the service but keeps the store, so what is stored carries over. The password cost
  // and clock are overwritten whatever the caller passes, which keeps hashing cheap and time under
  // the test's control.
  void MakeService(ServiceOptions options) {
    options.password_cost = PasswordCost::Minimum();
    // Reads now_ through the fixture on each call, so Advance takes effect without a new service.
    options.now = [this] { return now_; };
    service_.reset();
    service_ = std::make_unique<Service>(*store_, std::move(options));
  }

  void Advance(std::chrono::seconds by) { now_ += by; }

  // The fixed password is the one tests repeat when they log in again. The access token is passed
  // through Authenticate to obtain the Caller that other service calls need. When registration
  // fails, the test is marked as failed and an empty SignedIn comes back.
  SignedIn Register(const std::string& name, const std::string& address = "10.0.0.1") {
    std::string email = name + "@example.com";
    auto answer = service_->Register(Json{{"name", name}, {"email", email}, {"password", "senha-forte-1"}}, address);
    EXPECT_TRUE(answer) << answer.error().message();
    if (!answer) return {};
    auto caller = service_->Authenticate((*answer)["accessToken"].get<std::string>());
    EXPECT_TRUE(caller);
    return SignedIn{caller ? *caller : Caller{}, email, (*answer)["accessToken"].get<std::string>(),
                    (*answer)["refreshToken"].get<std::string>()};
  }

  std::string CreateWorkspace(const SignedIn& owner, const std::string& name = "Time") {
    auto answer = service_->CreateWorkspace(owner.caller, Json{{"name", name}});
    EXPECT_TRUE(answer) << answer.error().message();
    // A failed creation gives an empty id, after the failure has been recorded.
    return answer ? (*answer)["id"].get<std::string>() : std::string();
  }

  // Invites `person` with `role` and accepts as them.
  void Join(const SignedIn& owner, const std::string& workspace, const SignedIn& person, const std::string& role) {
    // The token returned with the invite is what the invited person accepts with. A failed ASSERT
    // here ends only this helper; the calling test goes on.
    auto invite = service_->InviteMember(owner.caller, workspace, Json{{"email", person.email}, {"role", role}});
    ASSERT_TRUE(invite) << invite.error().message();
    auto accepted = service_->AcceptInvite(person.caller, Json{{"token", invite->token}});
    ASSERT_TRUE(accepted) << accepted.error().message();
  }

  // Declared first and so destroyed last, after the store whose database file may lie inside it.
  TempFolder folder_;
  std::string url_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Service> service_;
  utils::TimePoint now_ = utils::Clock::now();
};

inline std::string BackendName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// TEST_P alone only defines a pattern; this supplies the parameters that turn it into runnable
// tests. BackendName ends each test's name with the store instead of an index.
#define ZELVO_SERVICE_SUITE(Suite) \
  INSTANTIATE_TEST_SUITE_P(Stores, Suite, ::testing::Values("sqlite", "postgresql"), BackendName)

}  // namespace zelvo::cloud_service::testing
