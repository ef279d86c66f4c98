// How the zelvo-cloud program is asked to run: where its data lives, where
// it listens and with what limits, checked before anything starts.
#pragma once

#include <cstddef>
#include <string>

#include "cloud_service/service.hpp"
#include "http/listen_address.hpp"
#include "utils/error.hpp"

namespace zelvo::cloud_server {

inline constexpr std::string_view kDefaultAddress = "127.0.0.1:8787";
inline constexpr std::string_view kSQLiteFileName = "zelvo-cloud.db";

struct ServerOptions {
  std::string data_dir = ".";  // where the SQLite file goes when no --database
  std::string database_url;    // sqlite:PATH, a plain path, or postgresql://...
  std::string address = std::string(kDefaultAddress);
  std::string tls_certificate;
  std::string tls_key;
  bool allow_plain_http = false;
  // Test and benchmark settings: the cheapest password hash and no limit
  // on accounts per address; never for a real deployment.
  bool test_limits = false;
  std::size_t max_pull_bytes = 0;  // 0: the service's default
  std::size_t max_push_mib = 512;
  std::size_t max_push_files = 100000;
  int database_connections = 4;
};

// The store URL: --database as given, else the SQLite file in the data
// folder (made, private to its owner, when missing).
Result<std::string> DatabaseURL(const ServerOptions& options);

// The listening address, checked against the transport: TLS needs both
// files; a non-loopback address without TLS is refused unless plain HTTP
// was asked for by name.
Result<http::ListenAddress> CheckedAddress(const ServerOptions& options);

cloud_service::ServiceOptions ServiceOptionsOf(const ServerOptions& options);

}  // namespace zelvo::cloud_server
