#include "cloud_service/schema.hpp"

#include <array>
#include <string_view>
#include <vector>

namespace zelvo::cloud_service {
namespace {

// Each upgrade is a list of statements, in SQL both engines accept. Times
// the service compares are whole seconds since the epoch (BIGINT); times it
// only shows are RFC 3339 texts. Upgrades are only ever appended.
const std::vector<std::vector<std::string_view>>& Upgrades() {
  static const std::vector<std::vector<std::string_view>> upgrades = {
      {
          "CREATE TABLE users (id TEXT PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL UNIQUE,"
          " password_hash TEXT NOT NULL, created_at TEXT NOT NULL)",
          // One row per token, only its SHA-256 kept. A refresh token's family
          // is the login it descends from: logout and a replayed old token end
          // the whole family.
          "CREATE TABLE tokens (hash TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id),"
          " kind TEXT NOT NULL, family TEXT NOT NULL, expires_at BIGINT NOT NULL, replaced_at BIGINT,"
          " revoked BIGINT NOT NULL DEFAULT 0, created_at BIGINT NOT NULL)",
          "CREATE INDEX tokens_by_family ON tokens (family)",
          "CREATE INDEX tokens_by_expiry ON tokens (expires_at)",
          "CREATE TABLE workspaces (id TEXT PRIMARY KEY, name TEXT NOT NULL, slug TEXT NOT NULL,"
          " owner_id TEXT NOT NULL REFERENCES users(id), local_path TEXT NOT NULL, revision BIGINT NOT NULL,"
          " created_at TEXT NOT NULL, updated_at TEXT NOT NULL)",
          "CREATE TABLE members (id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL REFERENCES workspaces(id),"
          " user_id TEXT NOT NULL REFERENCES users(id), role TEXT NOT NULL, created_at TEXT NOT NULL,"
          " updated_at TEXT NOT NULL, UNIQUE (workspace_id, user_id))",
          "CREATE INDEX members_by_user ON members (user_id)",
          "CREATE TABLE invites (id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL REFERENCES workspaces(id),"
          " email TEXT NOT NULL, role TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE, status TEXT NOT NULL,"
          " expires_at BIGINT NOT NULL, invited_by TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)",
          // encoded_size: the content's size as a JSON text, so that a pull
          // can be cut to its size limit before any content is read.
          "CREATE TABLE files (workspace_id TEXT NOT NULL REFERENCES workspaces(id), path TEXT NOT NULL,"
          " id TEXT NOT NULL, hash TEXT NOT NULL, content TEXT NOT NULL, encoded_size BIGINT NOT NULL,"
          " revision BIGINT NOT NULL, author_id TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,"
          " PRIMARY KEY (workspace_id, path))",
          "CREATE INDEX files_by_revision ON files (workspace_id, revision, path)",
          "CREATE TABLE sync_logs (id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL REFERENCES workspaces(id),"
          " user_id TEXT NOT NULL, direction TEXT NOT NULL, files_changed BIGINT NOT NULL, status TEXT NOT NULL,"
          " started_at TEXT NOT NULL, finished_at TEXT NOT NULL, created_at TEXT NOT NULL, logged_at BIGINT NOT NULL)",
          "CREATE INDEX sync_logs_by_workspace ON sync_logs (workspace_id, logged_at)",
          // package_files: the JSON list of {path, content}, as published.
          "CREATE TABLE cloud_agents (slug TEXT PRIMARY KEY, name TEXT NOT NULL, role TEXT NOT NULL,"
          " description TEXT NOT NULL, version TEXT NOT NULL, runtime TEXT NOT NULL, type TEXT NOT NULL,"
          " phase TEXT NOT NULL, checksum TEXT NOT NULL, instructions TEXT NOT NULL,"
          " global_instructions TEXT NOT NULL, package_files TEXT NOT NULL, published_at TEXT NOT NULL)",
      },
  };
  return upgrades;
}

Result<long long> StoredVersion(Connection& connection) {
  ZELVO_TRY(connection.Execute("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)"));
  std::optional<SqlRow> row = ZELVO_TRY(connection.QueryOne("SELECT MAX(version) FROM schema_version"));
  return row ? row->Integer(0) : 0;
}

}  // namespace

long long CurrentSchemaVersion() { return static_cast<long long>(Upgrades().size()); }

Result<void> MigrateSchema(Store& store) {
  return store.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    // Two servers starting on one PostgreSQL database upgrade one at a time;
    // SQLite's BEGIN IMMEDIATE already serialises them.
    if (store.Kind() == StoreKind::kPostgreSQL) {
      ZELVO_TRY(connection.Query("SELECT pg_advisory_xact_lock(7422016)"));
    }
    long long version = ZELVO_TRY(StoredVersion(connection));
    if (version > CurrentSchemaVersion()) {
      return Fail(Errorf("o banco de dados está na versão {} do esquema, mais nova que a deste servidor ({}); "
                         "atualize o servidor",
                         version, CurrentSchemaVersion()));
    }
    for (long long next = version + 1; next <= CurrentSchemaVersion(); ++next) {
      for (std::string_view statement : Upgrades()[static_cast<std::size_t>(next - 1)]) {
        ZELVO_TRY(connection.Execute(statement));
      }
      ZELVO_TRY(connection.Execute("DELETE FROM schema_version"));
      ZELVO_TRY(connection.Execute("INSERT INTO schema_version (version) VALUES (?)", {next}));
    }
    return {};
  });
}

}  // namespace zelvo::cloud_service
