// The database schema and its upgrades. The table schema_version holds the
// version the database is at; opening a store applies every later upgrade in
// one transaction, so a server never runs on a half-upgraded database, and a
// database newer than the server is refused instead of being damaged.
#pragma once

#include "cloud_service/store.hpp"

namespace zelvo::cloud_service {

// The version this server writes.
long long CurrentSchemaVersion();

Result<void> MigrateSchema(Store& store);

}  // namespace zelvo::cloud_service
