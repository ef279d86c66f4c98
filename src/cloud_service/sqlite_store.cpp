/*
 * Keeps the service's data in one SQLite file. Opening creates the file with private permissions,
 * then builds a pooled store and probes it. The pool obtains its connections from Connect, which
 * configures each one, and BeginStatement supplies the SQL that starts a transaction. On a
 * connection, Query and Execute share one path: take a cached prepared statement, bind the values,
 * step to the end, reset. Statement errors carry a StoreFailure derived from SQLite's extended
 * result codes, which tells a conflict worth retrying from a refused duplicate.
 */
#include "cloud_service/sqlite_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "cloud_service/pooled_store.hpp"

namespace zelvo::cloud_service {
namespace {

// The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, masks to 5,
// SQLITE_BUSY, and is retried. The constraint codes are compared whole, because their primary code
// is the same for foreign key or NOT NULL failures.
StoreFailure SQLiteFailureOf(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StoreFailure::kRetry;
    default:
      break;
  }
  if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) return StoreFailure::kUniqueViolation;
  return StoreFailure::kOther;
}

// Owns the database handle and the statements prepared on it. The handle is opened without
// SQLite's mutex, so two threads must not use it at once.
class SQLiteConnection : public Connection {
 public:
  using Connection::Execute;
  using Connection::Query;
  explicit SQLiteConnection(sqlite3* db) : db_(db) {}
  ~SQLiteConnection() override {
    // Statements go first: sqlite3_close_v2 would keep the database open for as long as one of
    // them remained.
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
  }

  Result<std::vector<SqlRow>> Query(std::string_view sql, std::span<const SqlValue> values) override {
    std::vector<SqlRow> rows;
    ZELVO_TRY(Run(sql, values, &rows));
    return rows;
  }

  Result<long long> Execute(std::string_view sql, std::span<const SqlValue> values) override {
    ZELVO_TRY(Run(sql, values, nullptr));
    // SQLite reports the latest INSERT, UPDATE or DELETE of the connection, so the count has
    // meaning only after one of those.
    return static_cast<long long>(sqlite3_changes64(db_));
  }

  Result<void> ExecuteScript(const char* sql) {
    char* message = nullptr;
    int code = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (code == SQLITE_OK) return {};
    std::string text = message != nullptr ? message : sqlite3_errstr(code);
    // The message was allocated by SQLite and must be released by it, after the copy above; a null
    // pointer is accepted.
    sqlite3_free(message);
    return Fail(StoreError(SQLiteFailureOf(code), "SQLite: " + text));
  }

 private:
  // Reads the connection's latest error, so it must be called before another SQLite call replaces
  // it. In Run the error is built before the reset guard is destroyed.
  Error LastError(int code) const {
    return StoreError(SQLiteFailureOf(sqlite3_extended_errcode(db_) != 0 ? sqlite3_extended_errcode(db_) : code),
                      std::string("SQLite: ") + sqlite3_errmsg(db_));
  }

  // Prepares each distinct text once and keeps it until the connection closes. Values pasted into
  // the text would therefore add an entry for each value. The cache owns the returned statement;
  // callers must not finalize it.
  Result<sqlite3_stmt*> Prepared(std::string_view sql) {
    auto found = statements_.find(std::string(sql));
    if (found != statements_.end()) return found->second;
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (code != SQLITE_OK) return Fail(LastError(code));
    statements_.emplace(std::string(sql), statement);
    return statement;
  }

  Result<void> Bind(sqlite3_stmt* statement, std::span<const SqlValue> values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      int index = static_cast<int>(i + 1);
      int code = SQLITE_OK;
      if (const auto* number = std::get_if<long long>(&values[i])) {
        code = sqlite3_bind_int64(statement, index, *number);
      } else if (const auto* text = std::get_if<std::string>(&values[i])) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the value need not outlive the call.
        code = sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      } else {
        code = sqlite3_bind_null(statement, index);
      }
      if (code != SQLITE_OK) return Fail(LastError(code));
    }
    return {};
  }

  static SqlRow ReadRow(sqlite3_stmt* statement) {
    SqlRow row;
    int count = sqlite3_column_count(statement);
    row.columns.reserve(static_cast<std::size_t>(count));
    for (int column = 0; column < count; ++column) {
      if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        row.columns.emplace_back();
        continue;
      }
      // The text is asked for before the size: the call converts a number to text, and the size is
      // then that of the converted form. A count of 3 comes back as "3", which SqlRow::Integer
      // parses.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      int size = sqlite3_column_bytes(statement, column);
      row.columns.emplace_back(std::string(text != nullptr ? text : "", static_cast<std::size_t>(size)));
    }
    return row;
  }

  Result<void> Run(std::string_view sql, std::span<const SqlValue> values, std::vector<SqlRow>* rows) {
    sqlite3_stmt* statement = ZELVO_TRY(Prepared(sql));
    // Resets on each way out, errors included. A statement left half stepped would keep its read
    // open, and old bindings would stay in the cached statement for its next use.
    struct Reset {
      sqlite3_stmt* statement;
      ~Reset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
      }
    } reset{statement};
    // SQLite treats an unbound parameter as NULL, so a missing value would otherwise be stored
    // without any error.
    if (sqlite3_bind_parameter_count(statement) != static_cast<int>(values.size())) {
      return Fail(StoreError(StoreFailure::kOther, "SQLite: número de valores não confere com a instrução"));
    }
    ZELVO_TRY(Bind(statement, values));
    while (true) {
      int code = sqlite3_step(statement);
      if (code == SQLITE_DONE) return {};
      if (code != SQLITE_ROW) return Fail(LastError(code));
      if (rows != nullptr) rows->push_back(ReadRow(statement));
    }
  }

  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// Creates the database file private to the service's account before SQLite
// opens it (SQLite gives its -wal and -shm files the same mode).
Result<void> CreatePrivateFile(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code error;
    if (!std::filesystem::exists(parent, error)) {
      std::filesystem::create_directories(parent, error);
      if (error) return Fail(Errorf("não foi possível criar a pasta de dados {}: {}", parent.string(), error.message()));
      ::chmod(parent.c_str(), 0700);
    }
  }
  // The mode applies only when the file is created; an existing one keeps its own. O_NOFOLLOW
  // refuses a symbolic link as the last part of the path.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Fail(Errorf("não foi possível abrir o banco de dados {}: {}", path, std::strerror(errno)));
  ::close(fd);
  return {};
}

class SQLiteStore : public PooledStore {
 public:
  SQLiteStore(std::string path, const StoreOptions& options)
      : PooledStore(options.connections), path_(std::move(path)), busy_timeout_ms_(options.busy_timeout_ms) {}

  StoreKind Kind() const override { return StoreKind::kSQLite; }

 protected:
  Result<std::unique_ptr<Connection>> Connect() override {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, so CreatePrivateFile must have run
    // before.
    int code = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                               nullptr);
    if (code != SQLITE_OK) {
      // A failed open may still return a handle; its message is copied before the handle is
      // closed.
      std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
      sqlite3_close_v2(db);
      return Fail(Errorf("não foi possível abrir o banco de dados {}: {}", path_, message));
    }
    auto connection = std::make_unique<SQLiteConnection>(db);
    sqlite3_busy_timeout(db, busy_timeout_ms_);
    sqlite3_extended_result_codes(db, 1);
    ZELVO_TRY(connection->ExecuteScript(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA trusted_schema=OFF;"));
    return std::unique_ptr<Connection>(std::move(connection));
  }

  std::string_view BeginStatement(TransactionMode mode) const override {
    // A write transaction takes the write lock at once: one that started as
    // a reader and then wrote could fail with SQLITE_BUSY without waiting.
    return mode == TransactionMode::kWrite ? "BEGIN IMMEDIATE" : "BEGIN";
  }

 private:
  std::string path_;
  int busy_timeout_ms_;
};

}  // namespace

Result<std::unique_ptr<Store>> OpenSQLiteStore(const std::string& path, const StoreOptions& options) {
  ZELVO_TRY(CreatePrivateFile(path));
  auto store = std::make_unique<SQLiteStore>(path, options);
  ZELVO_TRY(store->Probe());
  return std::unique_ptr<Store>(std::move(store));
}

}  // namespace zelvo::cloud_service
