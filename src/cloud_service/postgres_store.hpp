// The store for a team that outgrew one machine: a PostgreSQL database named
// by a libpq URL. Transactions run at READ COMMITTED; a push locks its
// workspace's row first, so pushes to one workspace take turns while reads
// never wait.
#pragma once

#include <memory>
#include <string_view>

#include "cloud_service/store.hpp"

namespace zelvo::cloud_service {

Result<std::unique_ptr<Store>> OpenPostgresStore(std::string_view url, const StoreOptions& options);

}  // namespace zelvo::cloud_service
