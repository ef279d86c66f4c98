/*
 * Runs a store through real transactions: bound values, rollback, reopening, the schema version
 * guard and pushes from several threads, then checks what opening does with files, links and
 * unreachable servers. The StoreTest cases share the fixture's store_ and service_. A transaction
 * callback returns only Result<void>, so values leave it through locals captured by reference and
 * are compared after the transaction has ended. The SQLite and PostgreSQL cases at the end open
 * their own stores.
 */
#include <sys/stat.h>

#include "service_fixture.hpp"

#include "cloud_service/sqlite_store.hpp"

namespace zelvo::cloud_service::testing {
namespace {

using StoreTest = ServiceTest;
ZELVO_SERVICE_SUITE(StoreTest);

TEST_P(StoreTest, ValuesAreBoundNeverPastedIntoTheStatement) {
  // The quote and parenthesis would close a literal if the value were pasted in, and ? and $1 are
  // placeholder forms, so rewriting placeholders inside values would show as well.
  const std::string hostile = "x'); DROP TABLE users; --?$1\"";
  ASSERT_TRUE(store_->Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    ZELVO_TRY(connection.Execute(
        "INSERT INTO users (id, name, email, password_hash, created_at) VALUES (?, ?, ?, ?, ?)",
        {hostile, hostile, hostile, hostile, hostile}));
    return {};
  }));
  std::string name;
  ASSERT_TRUE(store_->Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    auto row = ZELVO_TRY(connection.QueryOne("SELECT name FROM users WHERE id = ?", {hostile}));
    // With no row the name stays empty, and the comparison below fails.
    if (row) name = row->Text(0);
    return {};
  }));
  EXPECT_EQ(name, hostile);
}

TEST_P(StoreTest, AFailedTransactionLeavesNothing) {
  auto outcome = store_->Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    // This insert is valid by itself; its absence afterwards is what proves the rollback.
    ZELVO_TRY(connection.Execute(
        "INSERT INTO users (id, name, email, password_hash, created_at) VALUES ('u1', 'n', 'e', 'h', 't')"));
    // The same e-mail again breaks the UNIQUE rule.
    ZELVO_TRY(connection.Execute(
        "INSERT INTO users (id, name, email, password_hash, created_at) VALUES ('u2', 'n', 'e', 'h', 't')"));
    return {};
  });
  ASSERT_FALSE(outcome);
  EXPECT_EQ(FailureOf(outcome.error()), StoreFailure::kUniqueViolation);
  // COUNT(*) cannot give -1, so a read that assigned nothing cannot pass for an empty table.
  long long count = -1;
  ASSERT_TRUE(store_->Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    count = ZELVO_TRY(connection.QueryOne("SELECT COUNT(*) FROM users"))->Integer(0);
    return {};
  }));
  EXPECT_EQ(count, 0);
}

TEST_P(StoreTest, OpeningAgainKeepsTheDataAndTheSchemaVersion) {
  SignedIn ana = Register("ana");
  // Both objects go before the same url_ is opened again, so what Login finds must come from the
  // database. The service is dropped first and made again last, once store_ holds the reopened
  // store.
  service_.reset();
  store_.reset();
  auto reopened = OpenStore(url_);
  ASSERT_TRUE(reopened) << reopened.error().message();
  store_ = std::move(*reopened);
  MakeService(ServiceOptions{});
  EXPECT_TRUE(service_->Login(Json{{"email", ana.email}, {"password", "senha-forte-1"}}, "a"));
  long long version = 0;
  long long rows = 0;
  ASSERT_TRUE(store_->Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    version = ZELVO_TRY(connection.QueryOne("SELECT MAX(version) FROM schema_version"))->Integer(0);
    rows = ZELVO_TRY(connection.QueryOne("SELECT COUNT(*) FROM schema_version"))->Integer(0);
    return {};
  }));
  EXPECT_EQ(version, CurrentSchemaVersion());
  // A reopening that recorded the version a second time would leave two rows.
  EXPECT_EQ(rows, 1);
}

TEST_P(StoreTest, ADatabaseNewerThanTheServerIsRefused) {
  ASSERT_TRUE(store_->Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    // One past the version this build knows: if that were 3, the table would now say 4.
    ZELVO_TRY(connection.Execute("UPDATE schema_version SET version = ?", {CurrentSchemaVersion() + 1}));
    return {};
  }));
  auto refused = MigrateSchema(*store_);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("mais nova"), std::string::npos);
}

TEST_P(StoreTest, ConcurrentPushesLoseAndDoubleNoRevision) {
  SignedIn ana = Register("ana");
  std::string workspace = CreateWorkspace(ana);
  constexpr int kThreads = 6;
  constexpr int kPushes = 8;
  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPushes; ++i) {
        // Each push has its own path (thread 2, push 5 writes t2/n5.md), so base 0 causes no
        // conflict and each push must create exactly one file.
        std::string path = "t" + std::to_string(t) + "/n" + std::to_string(i) + ".md";
        auto pushed = service_->Push(ana.caller, workspace, PushBody(0, Json::array({PushFile(path, path)})));
        // Workers only count failures; the check waits until all threads are joined.
        if (!pushed || pushed->created != 1) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  auto pulled = service_->Pull(ana.caller, workspace, "0");
  ASSERT_TRUE(pulled);
  // 6 threads times 8 pushes make 48. A lost increment would leave the revision below 48, and two
  // pushes sharing one would leave fewer than 48 distinct values in the set.
  EXPECT_EQ(pulled->workspace_revision, kThreads * kPushes);
  std::set<long long> revisions;
  for (const auto& file : pulled->files) revisions.insert(file.revision);
  EXPECT_EQ(revisions.size(), static_cast<std::size_t>(kThreads * kPushes));
}

TEST(SQLiteStoreTest, TheFileIsPrivateInWALModeAndAPlainPathWorks) {
  TempFolder folder;
  // The test does not create the dados folder, so opening has to.
  std::string path = folder.Path() + "/dados/zelvo-cloud.db";
  auto store = OpenStore(path);
  ASSERT_TRUE(store) << store.error().message();
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::string mode;
  ASSERT_TRUE((*store)->Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    mode = ZELVO_TRY(connection.QueryOne("PRAGMA journal_mode"))->Text(0);
    return {};
  }));
  EXPECT_EQ(mode, "wal");
  EXPECT_EQ(SQLitePathOf("sqlite:///var/lib/z.db"), "/var/lib/z.db");
  EXPECT_EQ(SQLitePathOf("postgresql://u@h/db"), std::nullopt);
  // A URL with no path after the scheme is refused.
  EXPECT_FALSE(OpenStore("sqlite://"));
}

TEST(SQLiteStoreTest, ALinkInPlaceOfTheDatabaseIsRefused) {
  TempFolder folder;
  std::string target = folder.Path() + "/elsewhere";
  std::string link = folder.Path() + "/zelvo-cloud.db";
  // The target does not exist, so the link dangles. Creating a database through it would make the
  // target, which the last check rules out.
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(OpenStore(link));
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(PostgresStoreTest, AnUnreachableServerIsReportedAtOpening) {
  TempFolder folder;
  // libpq reads a host that starts with a slash as a socket folder. This one is empty, so the
  // connection fails without any network, and the timeout bounds the wait.
  auto store = OpenStore("postgresql://zelvo@/postgres?host=" + folder.Path() + "&connect_timeout=2");
  ASSERT_FALSE(store);
  EXPECT_NE(store.error().message().find("PostgreSQL"), std::string::npos);
}

}  // namespace
}  // namespace zelvo::cloud_service::testing
