// The embedded store: one SQLite file in the server's data folder, in WAL
// mode (readers never wait for the writer), fully synchronous (an accepted
// push survives a power cut), waiting up to the busy time-out for another
// writer instead of failing at once.
#pragma once

#include <memory>
#include <string>

#include "cloud_service/store.hpp"

namespace zelvo::cloud_service {

// Creates the file (mode 0600, and its folder with 0700) when it is missing.
Result<std::unique_ptr<Store>> OpenSQLiteStore(const std::string& path, const StoreOptions& options);

}  // namespace zelvo::cloud_service
