// The storage of the cloud service, behind one small interface with two
// implementations: SQLite (one file, the embedded default) and PostgreSQL.
//
// Statements are written once, in the SQL both engines understand, with "?"
// for every value: values are always bound, never pasted into the text (the
// PostgreSQL side numbers the marks as $1, $2, ...; no statement of ours
// holds a "?" inside a literal). Columns come back as texts, NULL as absent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "utils/error.hpp"

namespace zelvo::cloud_service {

// A value bound to a "?" of a statement.
using SqlValue = std::variant<std::nullptr_t, long long, std::string>;

// One row of an answer, its columns in the order of the SELECT.
struct SqlRow {
  std::vector<std::optional<std::string>> columns;

  // The column as text ("" for NULL).
  const std::string& Text(std::size_t index) const;
  // The column as an integer (0 for NULL or a text that is not one).
  long long Integer(std::size_t index) const;
  bool IsNull(std::size_t index) const { return !columns.at(index).has_value(); }
};

// Why a statement failed, for the callers that react to it.
enum class StoreFailure {
  kOther,
  kUniqueViolation,  // a UNIQUE or PRIMARY KEY constraint refused the row
  kRetry,            // busy, deadlock or serialisation failure: the transaction may be run again
};
StoreFailure FailureOf(const Error& error);
Error StoreError(StoreFailure failure, std::string message);

// One open connection, used by one thread at a time, inside a transaction.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual Result<std::vector<SqlRow>> Query(std::string_view sql, std::span<const SqlValue> values) = 0;
  // Rows changed by an INSERT, UPDATE or DELETE.
  virtual Result<long long> Execute(std::string_view sql, std::span<const SqlValue> values) = 0;

  Result<std::vector<SqlRow>> Query(std::string_view sql, std::initializer_list<SqlValue> values = {}) {
    return Query(sql, std::span<const SqlValue>(values.begin(), values.size()));
  }
  Result<long long> Execute(std::string_view sql, std::initializer_list<SqlValue> values = {}) {
    return Execute(sql, std::span<const SqlValue>(values.begin(), values.size()));
  }
  // The first row, or none.
  Result<std::optional<SqlRow>> QueryOne(std::string_view sql, std::initializer_list<SqlValue> values = {});
};

enum class StoreKind { kSQLite, kPostgreSQL };

// Reads lock nothing; writes take the locks they need as they go.
enum class TransactionMode { kRead, kWrite };

class Store {
 public:
  using Work = std::function<Result<void>(Connection&)>;

  virtual ~Store() = default;
  virtual StoreKind Kind() const = 0;

  // Runs `work` in one transaction on a connection of the pool: committed
  // when it succeeds, rolled back when it fails. A transaction the engine
  // refused for a conflict with another one (busy, deadlock) runs again, a
  // few times, from the start; `work` must therefore only touch the database
  // and its own results.
  virtual Result<void> Transaction(TransactionMode mode, const Work& work) = 0;

  // " FOR UPDATE" where the engine locks rows read in a transaction
  // (PostgreSQL); empty where a write transaction holds the whole database
  // already (SQLite, BEGIN IMMEDIATE).
  std::string_view ForUpdate() const { return Kind() == StoreKind::kPostgreSQL ? " FOR UPDATE" : ""; }
};

struct StoreOptions {
  // Connections kept open; each serves one request at a time.
  int connections = 4;
  // How long SQLite waits for another writer before giving up.
  int busy_timeout_ms = 10000;
};

// Opens the store named by `url` and brings its schema up to date:
//   sqlite:///var/lib/zelvo-cloud/zelvo-cloud.db, or a plain path: SQLite
//   postgresql://user@host/db?... or postgres://...: PostgreSQL (libpq's
//   own URL form, so every libpq parameter is available)
Result<std::unique_ptr<Store>> OpenStore(std::string_view url, const StoreOptions& options = {});

// The SQLite file a "sqlite:" URL or a plain path names; nullopt for a
// PostgreSQL URL.
std::optional<std::string> SQLitePathOf(std::string_view url);

}  // namespace zelvo::cloud_service
