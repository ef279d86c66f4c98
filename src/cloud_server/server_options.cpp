/*
 * Turns the program's options into what the store, the listener and the service need. The
 * functions keep no state, and only DatabaseURL touches the disk, so the address can be checked
 * first without leaving anything behind.
 */
#include "cloud_server/server_options.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <system_error>

namespace zelvo::cloud_server {

Result<std::string> DatabaseURL(const ServerOptions& options) {
  if (!options.database_url.empty()) return options.database_url;
  // An empty data_dir means the current directory. Only a folder created here has its mode set to
  // 0700; one that already exists keeps its permissions.
  const std::filesystem::path folder = options.data_dir.empty() ? "." : options.data_dir;
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return Fail(Errorf("não foi possível criar a pasta de dados {}: {}", folder.string(), ec.message()));
    // The database holds password hashes and sessions: its folder is the
    // owner's alone.
    ::chmod(folder.c_str(), 0700);
  } else if (!std::filesystem::is_directory(folder, ec)) {
    return Fail(Errorf("a pasta de dados {} não é uma pasta", folder.string()));
  }
  return "sqlite:" + (folder / kSQLiteFileName).string();
}

Result<http::ListenAddress> CheckedAddress(const ServerOptions& options) {
  const http::ListenAddress address = ZELVO_TRY(http::ParseListenAddress(options.address));
  const bool tls = !options.tls_certificate.empty() || !options.tls_key.empty();
  // One file without the other is refused even on a loopback address. Serve relies on this when it
  // chooses HTTPS by looking at the certificate alone.
  if (tls && (options.tls_certificate.empty() || options.tls_key.empty())) {
    return Fail(Error("TLS pede os dois arquivos: --tls-cert e --tls-key"));
  }
  if (!tls && !http::IsLoopbackIP(address.ip) && !options.allow_plain_http) {
    return Fail(Errorf(
        "{} não é um endereço de loopback: sem TLS, senhas e tokens passariam abertos pela rede. Use --tls-cert e "
        "--tls-key, ou um proxy reverso com TLS diante de um endereço de loopback; --allow-plain-http aceita o risco",
        options.address));
  }
  return address;
}

cloud_service::ServiceOptions ServiceOptionsOf(const ServerOptions& options) {
  cloud_service::ServiceOptions service;
  // Zero keeps the default that ServiceOptions carries, whereas max_push_files is passed on as it
  // is, zero included.
  if (options.max_pull_bytes > 0) service.max_pull_bytes = options.max_pull_bytes;
  service.max_push_files = options.max_push_files;
  if (options.test_limits) {
    service.password_cost = cloud_service::PasswordCost::Minimum();
    service.registrations_per_address = std::numeric_limits<std::size_t>::max();
    service.login_failures_per_address = 1000;
  }
  return service;
}

}  // namespace zelvo::cloud_server
