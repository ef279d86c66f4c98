/*
 * Chooses the engine from the URL, opens the store and migrates its schema before handing it out.
 * The engine-neutral helpers are here too: reading row columns, and attaching a StoreFailure to an
 * error as a payload that FailureOf reads back, with kOther when there is none.
 */
#include "cloud_service/store.hpp"

#include <charconv>

#include "cloud_service/postgres_store.hpp"
#include "cloud_service/schema.hpp"
#include "cloud_service/sqlite_store.hpp"

namespace zelvo::cloud_service {
namespace {

// Outlives each call, so Text can return a reference for NULL too.
const std::string kNullText;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

const std::string& SqlRow::Text(std::size_t index) const {
  const auto& column = columns.at(index);
  return column ? *column : kNullText;
}

long long SqlRow::Integer(std::size_t index) const {
  const std::string& text = Text(index);
  long long value = 0;
  // A failed parse leaves the 0; "12a" gives 12.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

struct StoreFailurePayload {
  StoreFailure failure;
};

StoreFailure FailureOf(const Error& error) {
  const StoreFailurePayload* payload = PayloadOf<StoreFailurePayload>(error);
  return payload != nullptr ? payload->failure : StoreFailure::kOther;
}

Error StoreError(StoreFailure failure, std::string message) {
  return Error(std::move(message)).WithPayload(StoreFailurePayload{failure});
}

Result<std::optional<SqlRow>> Connection::QueryOne(std::string_view sql, std::initializer_list<SqlValue> values) {
  // Fetches all matching rows before keeping one, so the statement should match few.
  std::vector<SqlRow> rows = ZELVO_TRY(Query(sql, values));
  if (rows.empty()) return std::optional<SqlRow>();
  return std::optional<SqlRow>(std::move(rows.front()));
}

std::optional<std::string> SQLitePathOf(std::string_view url) {
  if (StartsWith(url, "postgresql://") || StartsWith(url, "postgres://")) return std::nullopt;
  if (StartsWith(url, "sqlite://")) return std::string(url.substr(9));
  if (StartsWith(url, "sqlite:")) return std::string(url.substr(7));
  return std::string(url);
}

Result<std::unique_ptr<Store>> OpenStore(std::string_view url, const StoreOptions& options) {
  std::unique_ptr<Store> store;
  if (std::optional<std::string> path = SQLitePathOf(url)) {
    if (path->empty()) return Fail("banco de dados SQLite sem caminho de arquivo");
    store = ZELVO_TRY(OpenSQLiteStore(*path, options));
  } else {
    store = ZELVO_TRY(OpenPostgresStore(url, options));
  }
  ZELVO_TRY(MigrateSchema(*store));
  return store;
}

}  // namespace zelvo::cloud_service
