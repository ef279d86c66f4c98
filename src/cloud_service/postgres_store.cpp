/*
 * Runs the pooled store on PostgreSQL through libpq. PooledStore asks PostgresStore for new
 * connections and for the statement that begins a transaction; PostgresConnection then sends each
 * statement through Run, which numbers the placeholders, passes the values as text and turns a
 * failed result into a store error. That error's kind comes from the SQLSTATE code and decides
 * whether PooledStore runs the transaction again. OpenPostgresStore hands out a store only after
 * one connection has succeeded.
 */
#include "cloud_service/postgres_store.hpp"

#include <libpq-fe.h>

#include <unordered_map>

#include "cloud_service/pooled_store.hpp"

namespace zelvo::cloud_service {
namespace {

// A null state, as when libpq gave no result at all, counts as kOther and so is not retried.
StoreFailure PostgresFailureOf(const char* state) {
  std::string_view code = state != nullptr ? state : "";
  if (code == "23505") return StoreFailure::kUniqueViolation;
  // serialization_failure, deadlock_detected, lock_not_available
  if (code == "40001" || code == "40P01" || code == "55P03") return StoreFailure::kRetry;
  return StoreFailure::kOther;
}

std::string TrimmedMessage(const char* message) {
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// "?" marks numbered as libpq wants them: $1, $2, ...
std::string NumberedPlaceholders(std::string_view sql) {
  std::string numbered;
  numbered.reserve(sql.size() + 16);
  int next = 1;
  for (char c : sql) {
    // "a = ? AND b = ?" becomes "a = $1 AND b = $2". Quotes are not looked at, so a question mark
    // inside an SQL literal or operator would be numbered too.
    if (c == '?') {
      numbered += '$';
      numbered += std::to_string(next++);
    } else {
      numbered += c;
    }
  }
  return numbered;
}

// Without a processor of its own, libpq prints server notices to stderr.
void IgnoreNotice(void*, const char*) {}

// Owns the PGconn and closes it when destroyed. A PGconn serves one thread at a time, which the
// pool's lending keeps to.
class PostgresConnection : public Connection {
 public:
  using Connection::Execute;
  using Connection::Query;
  explicit PostgresConnection(PGconn* connection) : connection_(connection) {}
  ~PostgresConnection() override { PQfinish(connection_); }

  Result<std::vector<SqlRow>> Query(std::string_view sql, std::span<const SqlValue> values) override {
    PGresult* result = ZELVO_TRY(Run(sql, values));
    std::vector<SqlRow> rows;
    int row_count = PQntuples(result);
    int column_count = PQnfields(result);
    rows.reserve(static_cast<std::size_t>(row_count));
    for (int row = 0; row < row_count; ++row) {
      SqlRow out;
      out.columns.reserve(static_cast<std::size_t>(column_count));
      for (int column = 0; column < column_count; ++column) {
        // Asked separately because PQgetvalue gives an empty string for NULL as well; the default
        // column keeps the two apart.
        if (PQgetisnull(result, row, column)) {
          out.columns.emplace_back();
        } else {
          // Copied, since the value's memory belongs to the result and is gone after PQclear.
          out.columns.emplace_back(
              std::string(PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column))));
        }
      }
      rows.push_back(std::move(out));
    }
    PQclear(result);
    return rows;
  }

  Result<long long> Execute(std::string_view sql, std::span<const SqlValue> values) override {
    PGresult* result = ZELVO_TRY(Run(sql, values));
    std::string changed = PQcmdTuples(result);
    PQclear(result);
    // PQcmdTuples gives an empty text for statements that count no rows, such as BEGIN or CREATE
    // TABLE, and stoll would throw on it.
    return changed.empty() ? 0LL : std::stoll(changed);
  }

 private:
  // Keeps the numbered form of each SQL text for the connection's lifetime, so SQL with values
  // written into it would make the map grow without end. The reference stays valid when later
  // entries are added.
  const std::string& Numbered(std::string_view sql) {
    auto found = numbered_.find(std::string(sql));
    if (found == numbered_.end()) found = numbered_.emplace(std::string(sql), NumberedPlaceholders(sql)).first;
    return found->second;
  }

  // On success the caller owns the result and must PQclear it; on failure it is cleared here.
  Result<PGresult*> Run(std::string_view sql, std::span<const SqlValue> values) {
    // Sized once and never grown: the pointers below lead into these strings, and a reallocation
    // could move them.
    std::vector<std::string> texts(values.size());
    std::vector<const char*> pointers(values.size(), nullptr);
    std::vector<int> lengths(values.size(), 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (const auto* number = std::get_if<long long>(&values[i])) {
        texts[i] = std::to_string(*number);
      } else if (const auto* text = std::get_if<std::string>(&values[i])) {
        texts[i] = *text;
      } else {
        // A value that is neither number nor text keeps its null pointer, which libpq sends as SQL
        // NULL.
        continue;
      }
      pointers[i] = texts[i].c_str();
      lengths[i] = static_cast<int>(texts[i].size());
    }
    // The null type list lets the server infer parameter types, the null format list marks all of
    // them as text, and the final 0 asks for text results.
    PGresult* result = PQexecParams(connection_, Numbered(sql).c_str(), static_cast<int>(values.size()), nullptr,
                                    pointers.data(), lengths.data(), nullptr, 0);
    ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return result;
    // The error is built before PQclear because the state and message lie in the result's memory.
    // With no result, the connection holds the message; PQclear accepts null.
    Error error = StoreError(
        PostgresFailureOf(result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr),
        "PostgreSQL: " + TrimmedMessage(result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(connection_)));
    PQclear(result);
    return Fail(std::move(error));
  }

  PGconn* connection_;
  std::unordered_map<std::string, std::string> numbered_;
};

class PostgresStore : public PooledStore {
 public:
  PostgresStore(std::string url, const StoreOptions& options)
      : PooledStore(options.connections), url_(std::move(url)) {}

  StoreKind Kind() const override { return StoreKind::kPostgreSQL; }

 protected:
  Result<std::unique_ptr<Connection>> Connect() override {
    PGconn* connection = PQconnectdb(url_.c_str());
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
      std::string message = TrimmedMessage(connection != nullptr ? PQerrorMessage(connection) : "sem memória");
      // A failed attempt still returns an object that has to be freed; null comes only from lack
      // of memory, and PQfinish accepts it.
      PQfinish(connection);
      return Fail(Errorf("não foi possível conectar ao PostgreSQL: {}", message));
    }
    PQsetNoticeProcessor(connection, IgnoreNotice, nullptr);
    // From here the wrapper owns the connection, so a failing SET below closes it on return.
    auto wrapped = std::make_unique<PostgresConnection>(connection);
    ZELVO_TRY(wrapped->Execute("SET client_encoding = 'UTF8'"));
    return std::unique_ptr<Connection>(std::move(wrapped));
  }

  std::string_view BeginStatement(TransactionMode mode) const override {
    // A reading transaction sees one snapshot for all its statements.
    return mode == TransactionMode::kRead ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN";
  }

 private:
  std::string url_;
};

}  // namespace

Result<std::unique_ptr<Store>> OpenPostgresStore(std::string_view url, const StoreOptions& options) {
  auto store = std::make_unique<PostgresStore>(std::string(url), options);
  ZELVO_TRY(store->Probe());
  return std::unique_ptr<Store>(std::move(store));
}

}  // namespace zelvo::cloud_service
